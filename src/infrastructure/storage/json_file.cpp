/*
 * Reads whole files as text or JSON, and writes JSON by replacing the file. A write formats the
 * value, creates the parent folder, copies the present file aside if it would not read back, and
 * only then replaces it. Reading gives none for a missing file and for an unparsable one alike, so
 * without that copy a caller starting afresh would overwrite the damaged text. A stamp kept by the
 * caller between writes lets an unchanged file skip the check.
 */
#include "infrastructure/storage/json_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "infrastructure/fs/os_error.hpp"
#include "infrastructure/fs/unique_fd.hpp"

namespace orvane::infra::storage {

namespace {

// Keeps a file that would read as absent, so that replacing it never destroys the only copy.
WriteResult keep_if_damaged(const std::filesystem::path& path, const JsonWriteOptions& options) {
    auto text = read_text_file(path);
    if (!text) return app::Done{};  // missing (or a folder, which the rename will refuse)
    // The default test refuses repeated keys, so {"a":1,"a":2} counts as damaged;
    // `options.readable` replaces it for files with other rules.
    bool readable = options.readable ? options.readable(*text)
                                     : json::parse(*text, json::DuplicateKeys::Refuse).has_value();
    if (readable) return app::Done{};
    auto bad = damaged_copy_path(path);
    // A copy, not a rename, so the original stays in place until it is replaced. If copying fails,
    // the write stops with the original untouched.
    if (auto ec = fs::replace_file(bad, *text, options.mode, fs::TempName::Fixed))
        return app::fail(
            WriteError{"cannot keep damaged " + path.string() + " as " + bad.string() + ": " + fs::os_error_text(ec)});
    return app::Done{};
}

template <typename Json>
WriteResult write_any(const std::filesystem::path& path, const Json& value, const JsonWriteOptions& options) {
    std::string text;
    // Done before any change on disk: dump throws on a string that is not valid UTF-8, and the old
    // file is then still whole.
    try {
        text = format_json(value);
    } catch (const std::exception& e) {
        return app::fail(WriteError{"cannot serialise " + path.string() + ": " + e.what()});
    }
    std::error_code ec;
    if (auto parent = path.parent_path(); !parent.empty()) {
        std::filesystem::create_directories(parent, ec);
        if (ec) return app::fail(WriteError{"cannot create " + parent.string() + ": " + fs::os_error_text(ec)});
    }
    // A matching stamp means the file is still what the last write left, so it need not be read
    // back. A missing file has no stamp and does not match.
    const bool as_written = options.written && *options.written && stamp_of(path) == **options.written;
    if (!as_written)
        if (auto kept = keep_if_damaged(path, options); !kept) return kept;
    // Forgotten first, so after a failed replacement the next write checks the file again.
    if (options.written) options.written->reset();
    if ((ec = fs::replace_file(path, text, options.mode, fs::TempName::Fixed, options.folder)))
        return app::fail(WriteError{"cannot write " + path.string() + ": " + fs::os_error_text(ec)});
    if (options.written) *options.written = stamp_of(path);
    return app::Done{};
}

}  // namespace

// A replaced file normally has another inode, and an edit in place moves the change time even when
// the size stays the same.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_ctim.tv_sec),
                     static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

// Keys come out sorted here, while the ordered overload keeps insertion order: for {"b":1,"a":2}
// this one starts with "a", the other with "b".
std::string format_json(const nlohmann::json& value) { return value.dump(2); }

std::string format_json(const nlohmann::ordered_json& value) { return value.dump(2); }

WriteResult write_json(const std::filesystem::path& path, const nlohmann::json& value,
                       const JsonWriteOptions& options) {
    return write_any(path, value, options);
}

WriteResult write_json(const std::filesystem::path& path, const nlohmann::ordered_json& value,
                       const JsonWriteOptions& options) {
    return write_any(path, value, options);
}

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    fs::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string text;
    char buffer[16384];
    for (;;) {
        auto n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A signal can interrupt the read before any byte arrives, so it is tried again. Other
            // errors drop what was read, so no caller gets a cut-off text.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::optional<nlohmann::json> read_json(const std::filesystem::path& path, json::DuplicateKeys duplicates) {
    auto text = read_text_file(path);
    if (!text) return std::nullopt;
    return json::parse(*text, duplicates);
}

std::optional<nlohmann::ordered_json> read_json_ordered(const std::filesystem::path& path,
                                                        json::DuplicateKeys duplicates) {
    auto text = read_text_file(path);
    if (!text) return std::nullopt;
    return json::parse_ordered(*text, duplicates);
}

std::filesystem::path damaged_copy_path(const std::filesystem::path& path) {
    auto bad = path;
    // Appended to the full name, so "a.json" gives "a.json.bad".
    bad += ".bad";
    return bad;
}

}  // namespace orvane::infra::storage
