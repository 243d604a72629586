#pragma once
// An audio file opened for FFmpeg's demuxers, and nothing more: the file is read through our
// own descriptor with a 64 KiB buffer, only the demuxers of the formats the player plays (WAV,
// MP3, FLAC, ADTS AAC, MP4/M4A) may take it, and no protocol but "file" may be opened from
// inside it, so a playlist or concatenation file can never make FFmpeg read other files or
// reach the network. Track files are supplied by operators; everything that opens one for
// FFmpeg goes through here.
#include <filesystem>
#include <memory>
#include <string>

#include "application/shared/expected.hpp"
#include "infrastructure/audio/ffmpeg_library.hpp"

namespace orvane::infra::audio {

// The demuxers an audio file may be read with, as FFmpeg names them.
inline constexpr const char* kAudioDemuxers = "wav,mp3,flac,aac,mov";

class AudioInput {
public:
    // Opens and probes the file; the container's header and metadata are read, no audio is
    // decoded. The failure is the system's, FFmpeg's or the loader's text.
    static app::Expected<AudioInput, std::string> open(FfmpegLibrary& ffmpeg, const std::filesystem::path& path);

    AudioInput(AudioInput&&) noexcept;
    AudioInput& operator=(AudioInput&&) noexcept;
    ~AudioInput();

    AVFormatContext* format() const;
    // The functions this input was opened with; valid as long as the input.
    const FfmpegApi& api() const;

private:
    struct Impl;
    explicit AudioInput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// FFmpeg's error code as text.
std::string ffmpeg_error_text(const FfmpegApi& api, int code);

}  // namespace orvane::infra::audio
