#pragma once
// One folder of uploaded files in the data directory and its JSON index, as the background
// and font repositories keep them. Every name is checked to be one plain file name, so no
// index entry can reach outside the folder.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/shared/expected.hpp"
#include "application/shared/opened_file.hpp"
#include "domain/appearance/appearance_error.hpp"

namespace orvane::infra::appearance {

// An index entry: four texts under fixed keys, in the keys' order.
using IndexRow = std::array<std::string, 4>;
using IndexKeys = std::array<const char*, 4>;

// The entries of an index text: a JSON array of objects that each hold the four keys as
// strings (other keys ignored, no key twice); none when any of it does not read.
std::optional<std::vector<IndexRow>> parse_index(std::string_view text, const IndexKeys& keys);

// The index text: pretty-printed with two-space indentation, "[]" when empty.
std::string index_text(const std::vector<IndexRow>& rows, const IndexKeys& keys);

struct AssetFolderTexts {
    const char* create_failed;  // the message before the system's error text
    const char* write_failed;
};

class AssetFolder {
public:
    AssetFolder(std::filesystem::path folder, std::string index_name, IndexKeys keys, AssetFolderTexts texts);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path index_path() const { return folder_ / index_name_; }

    // Missing or unreadable index: none.
    std::optional<std::vector<IndexRow>> load_index() const;
    // Written atomically; an index on disk that does not read is kept as "<name>.bad" first.
    // Failures are silent.
    void save_index(const std::vector<IndexRow>& rows) const;

    // Written under a temporary name and renamed into place, so a failure leaves no file.
    app::Expected<app::Done, domain::appearance::AppearanceError> store(const std::string& name,
                                                                         std::string_view bytes) const;
    std::optional<std::string> read(const std::string& name) const;
    std::shared_ptr<const app::OpenedFile> open(const std::string& name) const;
    void remove(const std::string& name) const;

private:
    std::optional<std::filesystem::path> path_of(const std::string& name) const;

    std::filesystem::path folder_;
    std::string index_name_;
    IndexKeys keys_;
    AssetFolderTexts texts_;
};

}  // namespace orvane::infra::appearance
