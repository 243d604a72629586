#pragma once
// Signals for the live-audio tests: samples held in memory behind the shifter's source seam,
// sines, and the frequency of what comes out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "infrastructure/audio/player/pitch_shift.hpp"

namespace orvane::infra::audio::player::testing {

class VectorSource final : public SampleSource {
public:
    VectorSource(std::vector<std::int16_t> samples, unsigned channels, std::uint32_t rate)
        : samples_(std::move(samples)), channels_(channels), rate_(rate) {}
    std::size_t read(std::int16_t* out, std::size_t max) override {
        std::size_t n = std::min(max, samples_.size() - at_);
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(at_), n, out);
        at_ += n;
        return n;
    }
    bool ended() const override { return at_ == samples_.size(); }
    unsigned channels() const override { return channels_; }
    std::uint32_t sample_rate() const override { return rate_; }
    std::optional<double> total_duration() const override { return std::nullopt; }
    bool try_seek(double seconds) override {
        at_ = std::min(samples_.size(), static_cast<std::size_t>(seconds * rate_) * channels_);
        return true;
    }

private:
    std::vector<std::int16_t> samples_;
    std::size_t at_ = 0;
    unsigned channels_;
    std::uint32_t rate_;
};

// `seconds` of a sine at `hz`, half of full scale, the same on every channel.
inline std::vector<std::int16_t> sine(double hz, double seconds, std::uint32_t rate, unsigned channels) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        auto v = static_cast<std::int16_t>(16384 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
        for (unsigned c = 0; c < channels; ++c) out[i * channels + c] = v;
    }
    return out;
}

// The frequency of channel 0 between the fractions `from` and `to` of the signal, from its
// rising zero crossings.
inline double frequency(const std::vector<std::int16_t>& s, unsigned channels, std::uint32_t rate, double from = 0.25,
                        double to = 0.75) {
    const std::size_t frames = s.size() / channels;
    std::optional<double> first;
    double last = 0;
    int crossings = 0;
    for (auto i = static_cast<std::size_t>(from * frames); i + 1 < static_cast<std::size_t>(to * frames); ++i) {
        const double a = s[i * channels], b = s[(i + 1) * channels];
        if (a < 0 && b >= 0) {
            const double t = static_cast<double>(i) + (-a) / (b - a);
            if (!first) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * rate / (last - *first);
}

// Everything the shifter gives until its end.
inline std::vector<std::int16_t> drain(PitchShiftSource& shifter) {
    std::vector<std::int16_t> out, buf(1000);
    for (int guard = 0; guard < 1000000; ++guard) {
        auto n = shifter.read(buf.data(), buf.size());
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < buf.size() && shifter.finished()) break;
    }
    return out;
}

}  // namespace orvane::infra::audio::player::testing
