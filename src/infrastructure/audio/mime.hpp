#pragma once
// The content type of an audio file, from its extension.
#include <filesystem>
#include <string_view>

namespace orvane::infra::audio {

// flac "audio/flac", wav "audio/wav", ogg "audio/ogg", m4a "audio/mp4", aac "audio/aac", in any
// case; everything else (mp3, mp4, opus, none) "audio/mpeg". Shared by the player's and the
// recording's file answers.
std::string_view guess_audio_mime(const std::filesystem::path& path);

}  // namespace orvane::infra::audio
