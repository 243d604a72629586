/*
 * Maps a take to its file on disk and carries out renames in two steps. Lookup tries the take's
 * possible names in turn and then, if wanted, swaps the result for the trimmed copy. For a rename,
 * a free name is chosen first and the move itself checks again, because choosing a name reserves
 * nothing.
 */
#include "infrastructure/recording/recording_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "domain/recording/naming.hpp"
#include "infrastructure/fs/path_safety.hpp"
#include "infrastructure/recording/recording_store.hpp"

namespace orvane::infra::recording {

namespace {

bool listed_file_name(const std::vector<RecordingTrack>& listed, const std::string& name) {
    for (const auto& t : listed)
        if (t.full_name == name) return true;
    return false;
}

}  // namespace

bool is_regular(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::filesystem::path> resolve_recording_file(const std::filesystem::path& directory,
                                                            const RecordingTrack& take,
                                                            const std::vector<RecordingTrack>& listed) {
    const std::string candidates[] = {take.full_name, take.name, take.id + ".wav", take.id + ".mp3"};
    bool first = true;
    for (const auto& name : candidates) {
        // `listed` may contain this very take, so its own stored file name must be exempt from the
        // check below. With another take stored as "Choir.wav", a take displayed as "Choir.wav"
        // skips that candidate and goes on to its id names.
        const bool own = first || name == take.full_name;
        first = false;
        if (!fs::is_safe_file_name(name)) continue;
        if (!own && listed_file_name(listed, name)) continue;
        auto path = directory / name;
        if (is_regular(path)) return path;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> resolve_recording_version(const std::filesystem::path& directory,
                                                               const RecordingTrack& take,
                                                               const std::vector<RecordingTrack>& listed,
                                                               bool untrimmed) {
    auto file = resolve_recording_file(directory, take, listed);
    if (!file || untrimmed || !take.is_trimmed) return file;
    auto trimmed = domain::recording::trimmed_path_for(*file);
    if (is_regular(trimmed)) return trimmed;
    // A missing trimmed copy is no error: the caller gets the untrimmed file.
    return file;
}

std::filesystem::path unique_rename_target(const std::filesystem::path& directory, const std::string& file_name,
                                           const std::optional<std::filesystem::path>& current) {
    auto candidate = directory / file_name;
    struct stat st {};
    // Keeping its own name must not push a take to "-2". The paths are compared as text, so
    // `current` has to spell the directory the same way.
    if (current && ::lstat(candidate.c_str(), &st) == 0 && candidate == *current) return candidate;
    return unique_recording_path(directory, file_name);
}

std::error_code move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The kernel checks and renames in one step, so no file can slip in between. There is no
    // copying fallback: a move to another filesystem returns an error.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    return std::error_code(errno, std::generic_category());
}

}  // namespace orvane::infra::recording
