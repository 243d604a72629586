/*
 * Keeps files and their JSON index in one folder: index rows are parsed and formatted under four
 * keys, and file contents are stored, read, opened and removed by name. Each file name passed in
 * goes through path_of first, and a refused name ends the call before the disk is touched. Storing
 * or removing a file does not change the index, so the caller has to save matching rows itself.
 * The members hold only the settings from construction; the state is on disk.
 */
#include "infrastructure/appearance/asset_folder.hpp"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "infrastructure/fs/atomic_file.hpp"
#include "infrastructure/fs/opened_file.hpp"
#include "infrastructure/fs/os_error.hpp"
#include "infrastructure/fs/path_safety.hpp"
#include "infrastructure/json/json_text.hpp"
#include "infrastructure/storage/json_file.hpp"

namespace orvane::infra::appearance {

using domain::appearance::AppearanceError;

std::optional<std::vector<IndexRow>> parse_index(std::string_view text, const IndexKeys& keys) {
    auto value = json::parse(text, json::DuplicateKeys::Refuse);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<IndexRow> rows;
    for (const auto& entry : *value) {
        if (!entry.is_object()) return std::nullopt;
        IndexRow row;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto it = entry.find(keys[i]);
            if (it == entry.end() || !it->is_string()) return std::nullopt;
            // Column i belongs to keys[i], the pairing index_json also writes, so reordering the
            // keys changes what each column means to the callers.
            row[i] = it->get<std::string>();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {
// ordered_json keeps insertion order, so each entry lists its keys in the order of keys and not
// alphabetically.
nlohmann::ordered_json index_json(const std::vector<IndexRow>& rows, const IndexKeys& keys) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& row : rows) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < keys.size(); ++i) entry[keys[i]] = row[i];
        array.push_back(std::move(entry));
    }
    return array;
}
}  // namespace

std::string index_text(const std::vector<IndexRow>& rows, const IndexKeys& keys) {
    return storage::format_json(index_json(rows, keys));
}

AssetFolder::AssetFolder(std::filesystem::path folder, std::string index_name, IndexKeys keys, AssetFolderTexts texts)
    : folder_(std::move(folder)), index_name_(std::move(index_name)), keys_(keys), texts_(texts) {
    // What a store killed mid-write left behind; the folder is opened once, at start-up.
    fs::remove_short_temporaries(folder_);
}

std::optional<std::vector<IndexRow>> AssetFolder::load_index() const {
    auto text = storage::read_text_file(index_path());
    if (!text) return std::nullopt;
    return parse_index(*text, keys_);
}

void AssetFolder::save_index(const std::vector<IndexRow>& rows) const {
    storage::JsonWriteOptions options;
    // Uses the same parse as load_index, so an index counts as readable exactly when load_index
    // could return its rows.
    options.readable = [keys = keys_](std::string_view text) { return parse_index(text, keys).has_value(); };
    (void)storage::write_json(index_path(), index_json(rows, keys_), options);
}

std::optional<std::filesystem::path> AssetFolder::path_of(const std::string& name) const {
    if (!fs::is_safe_file_name(name)) return std::nullopt;
    return folder_ / name;
}

app::Expected<app::Done, AppearanceError> AssetFolder::store(const std::string& name, std::string_view bytes) const {
    auto path = path_of(name);
    // A refused name is reported like a failed write, with the system's text for an invalid
    // argument.
    if (!path) return app::fail(AppearanceError::storage(texts_.write_failed + fs::os_error_text(
                                                             std::make_error_code(std::errc::invalid_argument))));
    std::error_code ec;
    // An existing folder is no error here, so this can run before every write and also restores a
    // folder deleted since start-up.
    std::filesystem::create_directories(folder_, ec);
    if (ec) return app::fail(AppearanceError::storage(texts_.create_failed + fs::os_error_text(ec)));
    auto file = fs::AtomicFile::create(*path, fs::kSharedFileMode, fs::TempName::Short);
    if (!file) ec = file.error();
    // Each step runs only while ec is clear, so the first error skips the rest and is the one
    // reported. The check also keeps file from being dereferenced when create failed. commit comes
    // last, so the final name appears only after write and finish have both succeeded.
    if (!ec) ec = file->write(bytes);
    if (!ec) ec = file->finish();
    if (!ec) ec = file->commit();
    if (ec) return app::fail(AppearanceError::storage(texts_.write_failed + fs::os_error_text(ec)));
    return app::Done{};
}

std::optional<std::string> AssetFolder::read(const std::string& name) const {
    auto path = path_of(name);
    if (!path) return std::nullopt;
    return storage::read_text_file(*path);
}

std::shared_ptr<const app::OpenedFile> AssetFolder::open(const std::string& name) const {
    auto path = path_of(name);
    if (!path) return nullptr;
    return fs::open_regular_file(*path);
}

// Reports nothing: a refused name is ignored and the result of unlink is dropped, so removing a
// file that is already gone is harmless.
void AssetFolder::remove(const std::string& name) const {
    auto path = path_of(name);
    if (!path) return;
    ::unlink(path->c_str());
}

}  // namespace orvane::infra::appearance
