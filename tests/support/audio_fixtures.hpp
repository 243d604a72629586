#pragma once
// Audio files made by the tests: PCM WAV files of an exact length, and tagged MP3 files from
// the ffmpeg command-line tool.
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::testing {

// A 16-bit PCM WAV of the given interleaved samples; its header may claim more frames than it
// holds, as a file cut off in the middle does.
inline void write_wav_samples(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
                              std::uint32_t rate, std::uint16_t channels, std::uint32_t claimed_samples = 0) {
    std::filesystem::create_directories(path.parent_path());
    const std::uint32_t data = 2 * (claimed_samples ? claimed_samples : static_cast<std::uint32_t>(samples.size()));
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(data);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
}

// A 16-bit PCM WAV of `frames` frames of silence: its duration is frames / rate exactly.
inline void write_wav(const std::filesystem::path& path, std::uint32_t frames, std::uint32_t rate = 8000,
                      std::uint16_t channels = 1) {
    write_wav_samples(path, std::vector<std::int16_t>(static_cast<std::size_t>(frames) * channels, 0), rate, channels);
}

inline std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// An MP3 of a sine tone with ID3 title and artist tags (none when empty); true when ffmpeg
// made it.
inline bool write_tagged_mp3(const std::filesystem::path& path, double seconds, const std::string& title,
                             const std::string& artist) {
    std::filesystem::create_directories(path.parent_path());
    std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:duration=" +
                      std::to_string(seconds) + " -ac 1 -ar 22050 -c:a libmp3lame -b:a 32k";
    if (!title.empty()) cmd += " -metadata title=" + shell_quote(title);
    if (!artist.empty()) cmd += " -metadata artist=" + shell_quote(artist);
    cmd += " " + shell_quote(path.string());
    int status = std::system(cmd.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the ffmpeg tool with the arguments (input and codec options) and the output file; true
// when it made the file.
inline bool run_ffmpeg(const std::string& args, const std::filesystem::path& out) {
    std::filesystem::create_directories(out.parent_path());
    std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " " + shell_quote(out.string());
    int status = std::system(cmd.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(out);
}

}  // namespace orvane::testing
