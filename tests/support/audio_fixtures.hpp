#pragma once
// Audio files made by the tests: PCM WAV files of an exact length, and tagged MP3 files from
// the ffmpeg command-line tool.
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvane::testing {

// A 16-bit PCM WAV of `frames` frames of silence: its duration is frames / rate exactly.
inline void write_wav(const std::filesystem::path& path, std::uint32_t frames, std::uint32_t rate = 8000,
                      std::uint16_t channels = 1) {
    std::filesystem::create_directories(path.parent_path());
    const std::uint32_t data = frames * channels * 2;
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
    std::string silence(data, '\0');
    out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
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

}  // namespace orvane::testing
