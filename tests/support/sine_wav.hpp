#pragma once
// WAV files of a sine tone written through libsndfile in any of its WAV sample formats, in
// blocks, so long takes can be made without holding them in memory.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace orvane::test {

// `format` is SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT, ...; `amplitude` is full
// scale at 1.0. False when libsndfile cannot write it.
inline bool write_sine_wav(const std::filesystem::path& path, std::uint64_t frames, int rate = 44100,
                           int channels = 2, int format = SF_FORMAT_PCM_16, double amplitude = 0.5,
                           double frequency = 440.0) {
    std::filesystem::create_directories(path.parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    constexpr std::uint64_t kBlock = 8192;
    std::vector<double> block(kBlock * static_cast<std::size_t>(channels));
    for (std::uint64_t at = 0; at < frames; at += kBlock) {
        const auto n = std::min(kBlock, frames - at);
        for (std::uint64_t i = 0; i < n; ++i) {
            const double v = amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(at + i) / rate);
            for (int c = 0; c < channels; ++c) block[i * channels + c] = v;
        }
        if (sf_writef_double(f, block.data(), static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n)) {
            sf_close(f);
            return false;
        }
    }
    return sf_close(f) == 0;
}

}  // namespace orvane::test
