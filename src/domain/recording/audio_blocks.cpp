/*
 * Brings delivered samples to one layout, stereo floats, and measures blocks of them. The
 * push_interleaved_stereo overloads differ only in the conversion they hand to the shared
 * template, while compute_audio_metrics produces levels and 16-bit samples in a single pass.
 * VirtualGenerator makes blocks of the same layout and is the only part that keeps state between
 * calls.
 */
#include "domain/recording/audio_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane::domain::recording {

namespace {

// Below this the level reads as silence (about -80 dBFS).
constexpr float kFloorAmplitude = 0.0001f;

// An amplitude of 1 gives 0 dB and 0.5 about -6; the lower bound also catches the minus infinity
// of a zero amplitude.
double to_db(double amplitude) { return std::max(20.0 * std::log10(amplitude), kSilenceDb); }

template <typename T, typename Convert>
void push(std::vector<float>& buffer, std::span<const T> samples, unsigned channels, Convert convert) {
    // Must come before the code below, which divides by `channels` and uses it as the loop step.
    if (channels == 0) return;
    if (channels == 1) {
        buffer.reserve(buffer.size() + samples.size() * 2);
        for (T s : samples) {
            float v = convert(s);
            buffer.push_back(v);
            buffer.push_back(v);
        }
        return;
    }
    buffer.reserve(buffer.size() + samples.size() / channels * 2 + 2);
    // The bound asks for two samples, not a full frame: with 3 channels, 5 samples give two stereo
    // frames, while 4 give one and drop the last sample.
    for (std::size_t i = 0; i + 1 < samples.size(); i += channels) {
        buffer.push_back(convert(samples[i]));
        buffer.push_back(convert(samples[i + 1]));
    }
}

}  // namespace

MeterResult compute_audio_metrics(std::span<const float> samples) {
    MeterResult r;
    if (samples.empty()) return r;
    r.samples.reserve(samples.size());
    float peak = 0.0f;
    double sum = 0.0;
    for (float x : samples) {
        float clamped = std::clamp(x, -1.0f, 1.0f);
        // The clamp keeps the product within 16 bits, since converting an out-of-range float is
        // undefined. The cast cuts toward zero: 0.5 becomes 16383.
        r.samples.push_back(static_cast<std::int16_t>(clamped * 32767.0f));
        peak = std::max(peak, std::fabs(x));
        sum += static_cast<double>(x) * static_cast<double>(x);
    }
    // Levels not above the floor amplitude go straight to -96, so reported values jump there from
    // about -80.
    r.peak_db = peak > kFloorAmplitude ? to_db(peak) : kSilenceDb;
    double rms = std::sqrt(sum / static_cast<double>(samples.size()));
    r.rms_db = rms > static_cast<double>(kFloorAmplitude) ? to_db(rms) : kSilenceDb;
    r.waveform = std::min(static_cast<double>(peak), 1.0);
    return r;
}

double round_db(double db) { return std::round(db * 10.0) / 10.0; }
double round_waveform(double value) { return std::round(value * 100.0) / 100.0; }

void push_interleaved_stereo(std::vector<float>& buffer, std::span<const std::int16_t> samples, unsigned channels) {
    push(buffer, samples, channels, [](std::int16_t x) { return static_cast<float>(x) / 32768.0f; });
}

void push_interleaved_stereo(std::vector<float>& buffer, std::span<const std::uint16_t> samples, unsigned channels) {
    push(buffer, samples, channels,
         [](std::uint16_t x) { return (static_cast<float>(x) - 32768.0f) / 32768.0f; });
}

void push_interleaved_stereo(std::vector<float>& buffer, std::span<const float> samples, unsigned channels) {
    push(buffer, samples, channels, [](float x) { return x; });
}

std::vector<float> VirtualGenerator::block(std::size_t frames) {
    std::vector<float> out;
    // Returns before the division by the rate.
    if (rate_ == 0) return out;
    out.reserve(frames * 2);
    const float step = 440.0f / static_cast<float>(rate_);
    for (std::size_t i = 0; i < frames; ++i) {
        float v = std::sin(2.0f * std::numbers::pi_v<float> * phase_) * 0.35f;
        out.push_back(v);
        out.push_back(v);
        phase_ += step;
        // Subtracting 1 instead of resetting to 0 keeps the fraction of a cycle, so the tone has
        // no jump at the wrap or between blocks.
        if (phase_ >= 1.0f) phase_ -= 1.0f;
    }
    return out;
}

}  // namespace orvane::domain::recording
