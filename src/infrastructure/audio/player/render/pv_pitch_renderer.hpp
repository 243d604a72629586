#pragma once
// The offline renderer: decodes the whole source, shifts it with the phase vocoder, scales it
// down when it would clip, encodes it as MP3 into a staged file beside the destination and
// moves that into place. Holds no state of its own between renders; one instance is shared.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "application/media/ports.hpp"
#include "infrastructure/audio/player/pv/fft.hpp"
#include "infrastructure/audio/player/render/lame_library.hpp"

namespace orvane::infra::audio {
class FfmpegLibrary;
}

namespace orvane::infra::audio::player::render {

// What one render may hold in memory for the decoded and the shifted signal; past it both go
// to temporary files beside the staged file. 256 MiB keeps about eight minutes of stereo at
// 44.1 kHz in memory, and two renders at once well within the hall machine.
inline constexpr std::size_t kRenderMemoryBudget = std::size_t{256} << 20;

// The largest magnitude of the samples, skipping values that are not numbers.
float peak_of(const float* samples, std::size_t count, float peak_so_far = 0.0f);
// The gain that keeps a signal of that peak within full scale: 1 / the peak when it is above
// 1.0, else 1.0. The signal is only ever scaled down.
float peak_gain(float peak);

// The staged file of a render: the destination's name, then "." and `token` and ".part", in
// the same folder; "track" stands for a name that is missing or not UTF-8, and a hidden
// "." `token` ".part" for a name too long to take the suffix.
std::filesystem::path staged_path(const std::filesystem::path& destination, const std::string& token);

class PvPitchRenderer final : public app::media::PitchRenderer {
public:
    PvPitchRenderer(std::shared_ptr<pv::FftPlanner> planner, std::shared_ptr<FfmpegLibrary> ffmpeg,
                    std::size_t memory_budget = kRenderMemoryBudget)
        : planner_(std::move(planner)), ffmpeg_(std::move(ffmpeg)), memory_budget_(memory_budget) {}

    // Failure texts: the source's (its opening), "FFTW could not be loaded: …" or "LAME could
    // not be loaded: …" (both opened by the first render), "unsupported channel count: n",
    // "audio stream is empty", "channels have different lengths", the encoder's, a temporary
    // file's, and "cannot move the rendered file into place: …". The output is cut to the
    // source's length.
    app::media::RenderOutcome render(const std::filesystem::path& source, const std::filesystem::path& destination,
                                     double semitones, const std::function<void(double)>& progress,
                                     const std::function<bool()>& cancelled) override;

private:
    std::shared_ptr<pv::FftPlanner> planner_;
    std::shared_ptr<FfmpegLibrary> ffmpeg_;
    LameLibrary lame_;
    std::size_t memory_budget_;
};

}  // namespace orvane::infra::audio::player::render
