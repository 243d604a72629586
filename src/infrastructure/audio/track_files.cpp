/*
 * Maps a track name to a path for reading or for writing, and stores uploaded bytes. Lookup probes
 * several folders with the audio setting taken as it stands, while destination and store get their
 * folder from the data directory and the setting together. Storing goes through an atomic file, so
 * the target changes only in the final commit.
 */
#include "infrastructure/audio/track_files.hpp"

#include <algorithm>
#include <system_error>

#include "domain/media/track.hpp"
#include "infrastructure/fs/atomic_file.hpp"
#include "infrastructure/fs/os_error.hpp"
#include "infrastructure/fs/path_safety.hpp"
#include "infrastructure/storage/data_dirs.hpp"

namespace orvane::infra::audio {

namespace fsys = std::filesystem;

namespace {

// Bounded writes, so the kernel's copy of a large upload proceeds in steps.
constexpr std::size_t kWriteChunk = 1 << 20;

// The error-code overload answers false for a missing or unreadable path instead of throwing.
bool is_regular(const fsys::path& p) {
    std::error_code ec;
    return fsys::is_regular_file(p, ec);
}

fsys::path fallback_dir() {
    std::error_code ec;
    return fsys::exists("server/data", ec) ? fsys::path("server/data/audio") : fsys::path("data/audio");
}

}  // namespace

fsys::path resolve_track_file(const std::string& audio_directory, const std::string& file_name) {
    // Checked once against an empty root, so the same result can be joined to each candidate
    // folder below.
    auto relative = fs::resolve_within({}, file_name);
    if (!relative) return fallback_dir() / "invalid-track-name";
    for (const fsys::path& candidate : {fsys::path(audio_directory) / *relative, fsys::path("data/audio") / *relative,
                                        fsys::path("server/data/audio") / *relative, *relative}) {
        // The order decides when a name exists twice: the setting's folder wins over "data/audio".
        if (is_regular(candidate)) return candidate;
    }
    return fallback_dir() / *relative;
}

fsys::path HostTrackFiles::resolve(const std::string& audio_directory, const std::string& file_name) {
    return resolve_track_file(audio_directory, file_name);
}

fsys::path HostTrackFiles::destination(const std::string& audio_directory, const std::string& file_name) {
    auto dir = storage::resolve_media_dir(data_dir_, audio_directory, "audio");
    auto relative = fs::resolve_within({}, file_name);
    if (!relative) return dir / ("invalid-" + domain::media::stable_track_id(file_name));
    return dir / *relative;
}

app::media::FailureText HostTrackFiles::store(const std::string& audio_directory, const std::string& file_name,
                                              std::string_view bytes) {
    auto target = storage::resolve_media_dir(data_dir_, audio_directory, "audio") / file_name;
    // A short hidden temporary: the scan and the listing skip it, and a name of the longest
    // allowed length still leaves it room.
    auto file = fs::AtomicFile::create(target, fs::kSharedFileMode, fs::TempName::Short);
    if (!file) return fs::os_error_text(file.error());
    std::error_code ec;
    // An upload of 2.5 MiB takes three writes of 1, 1 and 0.5 MiB; an empty one skips the loop and
    // still produces an empty file.
    while (!bytes.empty() && !ec) {
        auto chunk = bytes.substr(0, std::min(bytes.size(), kWriteChunk));
        ec = file->write(chunk);
        bytes.remove_prefix(chunk.size());
    }
    // Commit refuses a file that is still open, so finish has to come first.
    if (!ec) ec = file->finish();
    if (!ec) ec = file->commit();
    if (ec) return fs::os_error_text(ec);  // the temporary goes with `file`
    return std::nullopt;
}

}  // namespace orvane::infra::audio
