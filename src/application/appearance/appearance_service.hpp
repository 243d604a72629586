#pragma once
// The background library: the built-ins and the uploaded backgrounds in display order, in
// memory, with uploaded files and their index kept by the repository.
//
// The list lock is held only to copy or change the list; files are written, read and removed
// outside it. Index writes are serialised by a second lock, always taken first, and each copies
// the list once it holds that lock, so of two overlapping changes the later write carries both.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/appearance/ports.hpp"
#include "application/shared/id_generator.hpp"

namespace orvane::app::appearance {

class AppearanceService {
public:
    // The list starts as the repository's `load`.
    AppearanceService(std::shared_ptr<BackgroundRepository> repository, std::shared_ptr<IdGenerator> ids);

    std::vector<Background> backgrounds() const;

    // Stores the file and appends its entry: Empty without bytes, Unsupported when neither the
    // name nor the content type tells an image or a video, or the repository's Storage error.
    Expected<Background, AppearanceError> upload(std::string_view file_name,
                                                 const std::optional<std::string>& content_type,
                                                 std::string_view bytes,
                                                 const std::optional<std::string>& display_name);

    // Removes the first entry with exactly this id, and its file when it was uploaded.
    Expected<Done, AppearanceError> remove(const std::string& id);

    // The built-ins only, in memory; the index and the files stay as they are.
    void reset();

    // Appends one more unsaved legacy demo entry.
    Background add_legacy_demo();

    // Any stored file of that name, listed or not.
    std::shared_ptr<const OpenedFile> open_file(const std::string& stored_file_name) const;

private:
    void persist();

    std::shared_ptr<BackgroundRepository> repository_;
    std::shared_ptr<IdGenerator> ids_;
    mutable std::mutex mu_;
    std::vector<Background> backgrounds_;
    std::mutex persist_mu_;
};

}  // namespace orvane::app::appearance
