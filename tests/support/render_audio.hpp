#pragma once
// Audio for the render tests: WAV files written through libsndfile from float signals, and any
// audio file decoded back through the server's own FFmpeg reader.
#include <lame/lame.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "infrastructure/audio/ffmpeg_library.hpp"
#include "infrastructure/audio/player/source.hpp"

namespace orvane::testing {

// A 16-bit PCM WAV of the channels (equal lengths, or the first longer by one sample).
inline bool write_sndfile_wav(const std::filesystem::path& path, const std::vector<std::vector<float>>& channels,
                              int rate) {
    std::filesystem::create_directories(path.parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> interleaved;
    for (std::size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& c : channels) interleaved.push_back(i < c.size() ? c[i] : 0.0f);
    const auto written = sf_write_float(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(interleaved.size());
}

// A 128 kbit/s MP3 of the channels (one or two), encoded by LAME.
inline bool write_lame_mp3(const std::filesystem::path& path, const std::vector<std::vector<float>>& channels,
                           int rate) {
    std::filesystem::create_directories(path.parent_path());
    lame_global_flags* gf = lame_init();
    if (!gf) return false;
    lame_set_num_channels(gf, static_cast<int>(channels.size()));
    lame_set_in_samplerate(gf, rate);
    lame_set_brate(gf, 128);
    bool ok = lame_init_params(gf) >= 0;
    const auto frames = static_cast<int>(channels[0].size());
    std::vector<short> left(channels[0].size()), right(channels[0].size());
    for (std::size_t i = 0; i < channels[0].size(); ++i) {
        left[i] = static_cast<short>(std::lround(channels[0][i] * 32767));
        right[i] = static_cast<short>(std::lround(channels.back()[i] * 32767));
    }
    std::vector<unsigned char> out(static_cast<std::size_t>(frames) * 5 / 4 + 7200 + 16384);
    std::ofstream file(path, std::ios::binary);
    int n = ok ? lame_encode_buffer(gf, left.data(), right.data(), frames, out.data(), static_cast<int>(out.size())) : -1;
    if (n >= 0) file.write(reinterpret_cast<const char*>(out.data()), n);
    int tail = n >= 0 ? lame_encode_flush(gf, out.data(), static_cast<int>(out.size())) : -1;
    if (tail >= 0) file.write(reinterpret_cast<const char*>(out.data()), tail);
    lame_close(gf);
    return n >= 0 && tail >= 0 && file.good();
}

struct DecodedAudio {
    unsigned channels = 0;
    std::uint32_t rate = 0;
    std::vector<std::vector<float>> samples;  // per channel
    std::size_t frames() const { return samples.empty() ? 0 : samples[0].size(); }
};

// The file decoded by ResilientAudioSource; none when it does not open.
inline std::optional<DecodedAudio> decode_audio(const std::filesystem::path& path) {
    infra::audio::FfmpegLibrary ffmpeg;
    auto source = infra::audio::player::ResilientAudioSource::open(ffmpeg, path);
    if (!source) return std::nullopt;
    DecodedAudio out;
    out.channels = source->channels();
    out.rate = source->sample_rate();
    out.samples.resize(out.channels);
    std::vector<std::int16_t> chunk(1 << 14);
    std::size_t at = 0;
    while (std::size_t n = source->read(chunk.data(), chunk.size()))
        for (std::size_t i = 0; i < n; ++i, ++at) out.samples[at % out.channels].push_back(chunk[i] / 32768.0f);
    return out;
}

}  // namespace orvane::testing
