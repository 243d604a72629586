#pragma once
// Shifted samples to a 320 kbit/s constant-bit-rate MP3 file through LAME.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "application/media/ports.hpp"
#include "infrastructure/audio/player/render/lame_library.hpp"
#include "infrastructure/audio/player/render/spill_samples.hpp"

namespace orvane::infra::audio::player::render {

// Frames converted and encoded per call: progress and cancellation are seen often and the
// 16-bit buffer stays small.
inline constexpr std::size_t kEncodeChunkFrames = 8192;

// LAME's refusal of a setting or of the start, as text.
std::string lame_setup_error(int code);
// LAME's refusal of an encoding or flushing call, as text.
std::string lame_encode_error(int code);

// Encodes the interleaved samples (each times `gain`) into `path`, created or truncated.
// Progress runs from 0.75 to 1.0; cancellation is looked at after each chunk. Failure texts:
// "cannot create the MP3 encoder", "MP3 encoder settings: …", "MP3 encoder start: …",
// "cannot create file: …", "MP3 encoding: …", "MP3 finish: …", "write failed: …", or the
// temporary file's failure. A partial file is left for the caller to remove.
app::media::RenderOutcome encode_mp3(const LameApi& lame, const SpillSamples<float>& samples, std::uint32_t sample_rate,
                                     unsigned channels, const std::filesystem::path& path, float gain,
                                     const std::function<void(double)>& progress,
                                     const std::function<bool()>& cancelled);

}  // namespace orvane::infra::audio::player::render
