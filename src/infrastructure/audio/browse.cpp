/*
 * Lists one folder level by walking it once and turning each accepted item into a library entry.
 * The item's own metadata gives time and size, while a second lookup that follows links decides
 * between folder and file. Names are made valid UTF-8 for the client, but the extension is taken
 * from the raw name. Failures shorten the result and are not reported.
 */
#include "infrastructure/audio/browse.hpp"

#include <sys/stat.h>

#include <array>
#include <string_view>
#include <system_error>

#include "domain/host/text.hpp"
#include "domain/media/track.hpp"
#include "domain/shared/text.hpp"
#include "infrastructure/fs/utf8.hpp"

namespace orvane::infra::audio {

namespace fsys = std::filesystem;

namespace {

// Compares exactly, so the caller must pass the extension in lower case and without its dot.
bool listed_extension(std::string_view ext) {
    static constexpr std::array<std::string_view, 6> kListed = {"flac", "mp3", "wav", "ogg", "m4a", "aac"};
    for (auto known : kListed)
        if (ext == known) return true;
    return false;
}

// The entry's own metadata (a link's, not its target's).
struct stat own_stat(const fsys::path& path, bool& ok) {
    struct stat st {};
    ok = ::lstat(path.c_str(), &st) == 0;
    return st;
}

std::uint64_t modified_ms(const struct stat& st) {
    // A time before 1970 is negative and would turn into a huge number in the unsigned result.
    if (st.st_mtim.tv_sec < 0) return kUnknownModified;
    // 5 s and 250,000,000 ns give 5250 ms.
    return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 + static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000;
}

// Trailing slashes are cut before joining: "/music//" and "a.mp3" give "/music/a.mp3". A path that
// is empty or all slashes counts as the root and gives "/a.mp3".
std::string entry_path(const std::string& request_path, const std::string& name) {
    auto end = request_path.find_last_not_of('/');
    if (end == std::string::npos) return "/" + name;
    return request_path.substr(0, end + 1) + "/" + name;
}

}  // namespace

std::vector<app::media::LibraryEntry> list_audio_dir(const fsys::path& dir, const std::string& request_path) {
    std::vector<app::media::LibraryEntry> out;
    std::error_code ec;
    if (!fsys::is_directory(dir, ec)) return out;
    fsys::directory_iterator it(dir, ec), end;
    if (ec) return out;
    for (; it != end; it.increment(ec)) {
        // A read error midway ends the walk but keeps the entries gathered so far.
        if (ec) break;
        const auto& path = it->path();
        const auto raw_name = path.filename().string();
        auto name = domain::host::lossy_utf8(raw_name);
        if (!name.empty() && name.front() == '.') continue;

        bool have_stat = false;
        auto st = own_stat(path, have_stat);
        app::media::LibraryEntry entry;
        entry.name = name;
        entry.path = entry_path(request_path, name);
        entry.modified = have_stat ? modified_ms(st) : kUnknownModified;

        std::error_code kind_ec;
        auto status = fsys::status(path, kind_ec);
        if (kind_ec) continue;
        if (fsys::is_directory(status)) {
            entry.is_dir = true;
        } else if (fsys::is_regular_file(status)) {
            auto ext = domain::media::split_file_name(raw_name).extension;
            // A missing or non-UTF-8 extension becomes empty text, which the list does not
            // contain, so the file is skipped.
            std::string lowered = ext && fs::is_valid_utf8(*ext) ? domain::unicode_lower(*ext) : std::string();
            if (!listed_extension(lowered)) continue;
            entry.extension = lowered;
            entry.size = have_stat ? static_cast<std::uint64_t>(st.st_size) : 0;
        } else {
            continue;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace orvane::infra::audio
