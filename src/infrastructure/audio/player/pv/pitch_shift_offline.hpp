#pragma once
// Transposes a whole recording by a number of semitones and keeps its length: a phase vocoder
// with a fixed synthesis hop and an analysis hop that follows the ratio stretches the signal,
// every bin locked to its nearest peak and the phases reset at transients, then a windowed-sinc
// resampler brings it back to the input's length. All channels share one set of running
// phases, each keeping its own magnitudes and its phase offset against the first channel, so
// the stereo image survives.
//
// The work streams: the input is read through a sliding window, the overlap-add runs in a ring
// of one frame that feeds the resampler as it goes, and the output leaves in order. Memory is
// therefore fixed whatever the length; where the signal lives is the caller's choice.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/shared/expected.hpp"
#include "infrastructure/audio/player/pv/fft.hpp"

namespace orvane::infra::audio::player::pv {

// Inputs shorter than this many frames, and shifts smaller than kPassThroughShift semitones,
// come back unchanged.
inline constexpr std::size_t kPassThroughFrames = 4096;
inline constexpr double kPassThroughShift = 0.05;

// Given a fraction of the work done; false stops the shift (cancellation).
using ShiftProgress = std::function<bool(double)>;

// Why a shift ended early: cancelled, or a message.
struct ShiftFailure {
    bool cancelled = false;
    std::string message;
};

// The signal to shift, read by frames in increasing order (a window may reach back a little).
class ShiftSource {
public:
    virtual ~ShiftSource() = default;
    virtual std::size_t channels() const = 0;
    virtual std::size_t frames() const = 0;
    // Frames [first, first + count), inside the signal, interleaved into `out`; a failure's text.
    virtual std::optional<std::string> read(std::size_t first, std::size_t count, float* out) = 0;
};

// Where the shifted frames go, interleaved, in order.
class ShiftSink {
public:
    virtual ~ShiftSink() = default;
    // A failure's text ends the shift with it.
    virtual std::optional<std::string> write(const float* interleaved, std::size_t frames) = 0;
};

// The number of frames the shift gives for `frames` input frames.
std::size_t shifted_frame_count(std::size_t frames, double semitones);

// Streams the shifted signal of `source` into `sink`. Progress is reported every 16 analysis
// frames (cancellation is looked at there) and with 1.0 at the end; a pass-through reports
// nothing. The source must have at least one channel and one frame, and `semitones` be finite.
std::optional<ShiftFailure> shift_stream(ShiftSource& source, double semitones, ShiftSink& sink,
                                         FftPlanner& planner, const ShiftProgress& progress);

// The same over channels held in memory. Failures, in the order tested: "no channels", "empty
// audio", "channels have different lengths", "semitones is not finite"; or cancellation. The
// output is not clipped.
app::Expected<std::vector<std::vector<float>>, ShiftFailure> pitch_shift_offline(
    const std::vector<std::vector<float>>& channels, double semitones, const ShiftProgress& progress,
    FftPlanner& planner);

}  // namespace orvane::infra::audio::player::pv
