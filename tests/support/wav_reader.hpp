#pragma once
// Reads a whole WAV file through libsndfile, for checks of recorded takes.
#include <sndfile.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace orvane::test {

struct WavContent {
    int rate = 0;
    int channels = 0;
    int format = 0;  // SF_FORMAT_* bits
    std::vector<short> samples;

    double seconds() const { return rate && channels ? static_cast<double>(samples.size()) / (rate * channels) : 0.0; }
    short peak() const {
        int p = 0;
        for (short s : samples) p = std::max(p, s < 0 ? -static_cast<int>(s) : static_cast<int>(s));
        return static_cast<short>(std::min(p, 32767));
    }
};

// None when the file is missing or libsndfile cannot read it.
inline std::optional<WavContent> read_wav(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return std::nullopt;
    WavContent c{info.samplerate, info.channels, info.format,
                 std::vector<short>(static_cast<std::size_t>(info.frames) * info.channels)};
    sf_read_short(f, c.samples.data(), static_cast<sf_count_t>(c.samples.size()));
    sf_close(f);
    return c;
}

}  // namespace orvane::test
