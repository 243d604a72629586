#pragma once
// The one atomic writer and the one tolerant reader of the data directory's JSON files.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "application/shared/expected.hpp"
#include "infrastructure/fs/atomic_file.hpp"
#include "infrastructure/json/json_text.hpp"

namespace orvane::infra::storage {

struct WriteError {
    std::string message;
};
using WriteResult = app::Expected<app::Done, WriteError>;

// What tells one version of a file from another: a file replaced or written since has other values.
struct FileStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t changed_s = 0, changed_ns = 0;  // status change time, which no writer can set back
    bool operator==(const FileStamp&) const = default;
};
// The file's stamp; none when it cannot be read.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path);

struct JsonWriteOptions {
    // Permission bits of the new file before the umask; kPrivateFileMode for files with secrets.
    unsigned mode = fs::kSharedFileMode;
    // Whether the current file's text still reads as what it holds. A file that exists but does
    // not is kept as "<name>.bad" before it is replaced. Unset: any JSON value is readable.
    std::function<bool(std::string_view text)> readable;
    // The stamp of the file as this writer last left it, kept by the caller. While the file still
    // has that stamp it holds what was written, so it is not read back to be checked; each write
    // updates it.
    std::optional<FileStamp>* written = nullptr;
    // Whether the folder is synced after the rename as well (see fs::FolderSync).
    fs::FolderSync folder = fs::FolderSync::After;
};

// Pretty-printed text of the files: two-space indentation, ": " after keys, {} and [] for empty
// containers, no line break at the end. Throws nlohmann's type_error for text that is not UTF-8.
std::string format_json(const nlohmann::json& value);
std::string format_json(const nlohmann::ordered_json& value);

// Serialises the value, writes it to the one temporary file of `path` ("settings.json.tmp",
// replacing whatever a killed writer left there), syncs it and renames it over `path` (creating
// the folder when missing). On any failure the previous file stays as it was and no temporary
// file is left. Writes of one path must not overlap; Storage serialises its own.
WriteResult write_json(const std::filesystem::path& path, const nlohmann::json& value,
                       const JsonWriteOptions& options = {});
WriteResult write_json(const std::filesystem::path& path, const nlohmann::ordered_json& value,
                       const JsonWriteOptions& options = {});

// The whole file as text; none when it cannot be read.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// The file's one JSON value; none when it is missing, unreadable or does not parse (a repeated
// key counts as not parsing unless `duplicates` says otherwise).
std::optional<nlohmann::json> read_json(const std::filesystem::path& path,
                                        json::DuplicateKeys duplicates = json::DuplicateKeys::Refuse);
std::optional<nlohmann::ordered_json> read_json_ordered(const std::filesystem::path& path,
                                                        json::DuplicateKeys duplicates = json::DuplicateKeys::Refuse);

// Where a damaged file is kept: "<name>.bad" beside it.
std::filesystem::path damaged_copy_path(const std::filesystem::path& path);

}  // namespace orvane::infra::storage
