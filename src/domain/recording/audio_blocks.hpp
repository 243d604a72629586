#pragma once
// Blocks of captured sound: interleaved stereo floats in -1..1 (left, right, left, ...), how
// they are metered and turned into 16-bit samples, and the test tone that stands in for an input.
#include <cstdint>
#include <span>
#include <vector>

namespace orvane::domain::recording {

// Levels at or below this many dBFS read as silence.
inline constexpr double kSilenceDb = -96.0;

struct MeterResult {
    std::vector<std::int16_t> samples;  // the block as 16-bit samples, same order and count
    double peak_db = kSilenceDb;
    double rms_db = kSilenceDb;
    double waveform = 0.0;  // min(peak, 1)
};

// Peak and RMS in dBFS (never below -96) and the waveform value of one block. A sample is
// clamped to -1..1 for the 16-bit value but counts unclamped for the levels.
MeterResult compute_audio_metrics(std::span<const float> samples);

// Report rounding, half away from zero: levels to one decimal, the waveform to two.
double round_db(double db);
double round_waveform(double value);

// Appends delivered samples to `buffer` as stereo floats: signed 16-bit x as x / 32768,
// unsigned as (x - 32768) / 32768. Mono is doubled; of more channels the first two are kept; a
// trailing part-frame gives its first two samples when it has two.
void push_interleaved_stereo(std::vector<float>& buffer, std::span<const std::int16_t> samples, unsigned channels);
void push_interleaved_stereo(std::vector<float>& buffer, std::span<const std::uint16_t> samples, unsigned channels);
void push_interleaved_stereo(std::vector<float>& buffer, std::span<const float> samples, unsigned channels);

// A 440 Hz sine at amplitude 0.35 on both channels, its phase carried from block to block.
class VirtualGenerator {
public:
    explicit VirtualGenerator(std::uint32_t sample_rate) : rate_(sample_rate) {}
    // `frames` stereo frames (2 x frames samples).
    std::vector<float> block(std::size_t frames);
    // One tick's block: floor(rate / 10) frames (none at 9 Hz or less).
    std::vector<float> tick_block() { return block(rate_ / 10); }

private:
    std::uint32_t rate_;
    float phase_ = 0.0f;
};

}  // namespace orvane::domain::recording
