#pragma once
// The font library: the uploaded fonts in index order, in memory, with their files and index
// kept by the repository. Identical bytes are stored once: uploading them again returns the
// font already listed.
//
// Locks as in the background library: the list lock is held briefly, except that the duplicate
// check reads the listed fonts' files under it; index writes are serialised by a second lock,
// always taken first.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/appearance/ports.hpp"
#include "application/shared/id_generator.hpp"

namespace orvane::app::appearance {

class FontService {
public:
    // The list starts as the repository's `load`.
    FontService(std::shared_ptr<FontRepository> repository, std::shared_ptr<IdGenerator> ids,
                std::shared_ptr<FontNameReader> names);

    std::vector<FontFace> fonts() const;

    // The new font, or the listed one with the same bytes: Empty without bytes, Unsupported for
    // a name or data that is not TTF, OTF or WOFF2, or the repository's Storage error.
    Expected<FontFace, AppearanceError> upload(std::string_view file_name, std::string_view bytes,
                                               const std::optional<std::string>& display_name);

    // Removes the first font with exactly this id, and its file.
    Expected<Done, AppearanceError> remove(const std::string& id);

    // Any stored file of that name, listed or not.
    std::shared_ptr<const OpenedFile> open_file(const std::string& stored_file_name) const;

private:
    void persist();

    std::shared_ptr<FontRepository> repository_;
    std::shared_ptr<IdGenerator> ids_;
    std::shared_ptr<FontNameReader> names_;
    mutable std::mutex mu_;
    std::vector<FontFace> fonts_;
    std::mutex persist_mu_;
};

}  // namespace orvane::app::appearance
