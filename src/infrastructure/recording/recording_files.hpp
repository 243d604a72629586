#pragma once
// Finding a take's file in the recordings directory, choosing the name a renamed take moves to,
// and moving files without ever replacing one.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "domain/recording/recording_track.hpp"

namespace orvane::infra::recording {

using domain::recording::RecordingTrack;

// The take's file: the first of its stored file name, its display name, "{id}.wav" and
// "{id}.mp3" that is a safe file name and names a regular file in the directory. A candidate
// after the first that is the stored file name of a take in `listed` is skipped: an operator's
// name may equal another take's file name, and that file is not this take's.
std::optional<std::filesystem::path> resolve_recording_file(const std::filesystem::path& directory,
                                                            const RecordingTrack& take,
                                                            const std::vector<RecordingTrack>& listed);

// The file of resolve_recording_file, or its trimmed copy when the take is trimmed, the copy
// exists and the untrimmed file is not wanted.
std::optional<std::filesystem::path> resolve_recording_version(const std::filesystem::path& directory,
                                                               const RecordingTrack& take,
                                                               const std::vector<RecordingTrack>& listed,
                                                               bool untrimmed);

// The file name in the directory when nothing is there or it is `current` itself, else
// "{stem}-2.{ext}" ... "-9999", then the stem with a random UUID.
std::filesystem::path unique_rename_target(const std::filesystem::path& directory, const std::string& file_name,
                                           const std::optional<std::filesystem::path>& current);

// Renames `from` to `to` unless something is at `to` (EEXIST then): a file that appeared
// there after the name was chosen is never replaced.
std::error_code move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether the path names a regular file (following links).
bool is_regular(const std::filesystem::path& path);

}  // namespace orvane::infra::recording
