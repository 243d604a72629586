/*
 * Maps a file name's extension to a content type by comparing its lower-case form with a fixed
 * list.
 */
#include "infrastructure/audio/mime.hpp"

#include <string>

#include "domain/media/track.hpp"
#include "domain/shared/text.hpp"
#include "infrastructure/fs/utf8.hpp"

namespace orvane::infra::audio {

std::string_view guess_audio_mime(const std::filesystem::path& path) {
    const auto name = path.filename().string();
    auto ext = domain::media::split_file_name(name).extension;
    // An extension that is absent or not valid UTF-8 becomes an empty string, matches nothing and
    // ends as "audio/mpeg".
    const std::string lower = ext && fs::is_valid_utf8(*ext) ? domain::unicode_lower(*ext) : std::string();
    if (lower == "flac") return "audio/flac";
    if (lower == "wav") return "audio/wav";
    if (lower == "ogg") return "audio/ogg";
    if (lower == "m4a") return "audio/mp4";
    if (lower == "aac") return "audio/aac";
    return "audio/mpeg";
}

}  // namespace orvane::infra::audio
