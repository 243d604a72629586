#pragma once
// Measures of a rendered tone: its level at one frequency, the strongest level in a band, and
// its fundamental from zero crossings.
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <optional>
#include <vector>

namespace orvane::testing {

// The amplitude of the component at `hz` over samples [from, to) of `x`, Hann-windowed: a sine
// of amplitude a gives about a.
inline double tone_level(const std::vector<float>& x, double rate, double hz, std::size_t from, std::size_t to) {
    std::complex<double> sum = 0;
    double weights = 0;
    const double n = static_cast<double>(to - from);
    for (std::size_t i = from; i < to; ++i) {
        const double t = static_cast<double>(i - from);
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * t / n);
        sum += w * static_cast<double>(x[i]) * std::polar(1.0, -2 * std::numbers::pi * hz * t / rate);
        weights += w;
    }
    return 2 * std::abs(sum) / weights;
}

// The strongest tone_level between `low` and `high` Hz, in steps of `step` Hz.
inline double band_peak(const std::vector<float>& x, double rate, double low, double high, std::size_t from,
                        std::size_t to, double step = 5) {
    double best = 0;
    for (double hz = low; hz <= high; hz += step) best = std::max(best, tone_level(x, rate, hz, from, to));
    return best;
}

// The frequency of a tone from its rising zero crossings in [from, to), interpolated.
inline double crossing_frequency(const std::vector<float>& x, double rate, std::size_t from, std::size_t to) {
    std::optional<double> first;
    double last = 0;
    int crossings = 0;
    for (std::size_t i = from; i + 1 < to; ++i) {
        if (x[i] < 0 && x[i + 1] >= 0) {
            const double at = static_cast<double>(i) + x[i] / (x[i] - x[i + 1]);
            if (!first) first = at;
            else ++crossings;
            last = at;
        }
    }
    if (!first || crossings == 0) return 0;
    return crossings * rate / (last - *first);
}

inline std::vector<float> sine_wave(double hz, std::size_t frames, double rate, double amplitude = 0.5,
                                    double phase = 0) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate + phase));
    return out;
}

}  // namespace orvane::testing
