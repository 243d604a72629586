#pragma once
// One level of a media folder as clients browse it: sub-folders and playable audio files.
#include <filesystem>
#include <string>
#include <vector>

#include "application/media/model.hpp"

namespace orvane::infra::audio {

// The modification time given to entries whose own time cannot be read.
inline constexpr std::uint64_t kUnknownModified = 1740590000000;

// Entries in listing order: hidden names (a leading ".") are left out, folders are listed
// whatever their names, files only with the extensions flac, mp3, wav, ogg, m4a and aac, and
// anything else (a broken link, a device) not at all. Links are followed for the kind; sizes
// and times come from the entry itself, no file is opened. `request_path` is the client's
// path as received; each entry's path extends it. A folder that cannot be listed is empty.
std::vector<app::media::LibraryEntry> list_audio_dir(const std::filesystem::path& dir, const std::string& request_path);

}  // namespace orvane::infra::audio
