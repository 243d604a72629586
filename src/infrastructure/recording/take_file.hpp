#pragma once
// A take's WAV file (16-bit integer PCM) as it is being written, and the repair of one that a
// crash left behind. Files are created exclusively: an existing file is never overwritten.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "application/shared/expected.hpp"
#include "infrastructure/recording/sndfile_library.hpp"

namespace orvane::infra::recording {

// The data size of a RIFF file is 32 bits: a take rolls over to a next file before this many
// bytes of audio (the header and a margin kept free).
inline constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFULL - (16ULL << 20);

class TakeFile {
public:
    // `exists` when something is already at the path.
    struct CreateError {
        bool exists = false;
        std::string message;
    };
    // Without libsndfile the file is not created and the message is the loader's.
    static app::Expected<std::unique_ptr<TakeFile>, CreateError> create(SndfileLibrary& sndfile,
                                                                       const std::filesystem::path& path,
                                                                       std::uint32_t sample_rate,
                                                                       std::uint16_t channels);
    ~TakeFile();  // closes without reporting; finalize() first to learn of errors
    TakeFile(const TakeFile&) = delete;
    TakeFile& operator=(const TakeFile&) = delete;

    // Writes whole frames; returns the samples written (fewer, with last_error set, on a
    // write error).
    std::size_t write(std::span<const std::int16_t> samples);
    // Rewrites the header's sizes for the audio written so far.
    bool update_header();
    // Flushes the audio to the disk.
    bool sync();
    // Header sizes written, flushed, closed; the error text on failure (the file is closed
    // either way).
    std::optional<std::string> finalize();

    const std::filesystem::path& path() const { return path_; }
    std::uint64_t data_bytes() const { return data_bytes_; }
    const std::string& last_error() const { return last_error_; }

private:
    struct Handle;
    TakeFile(std::filesystem::path path, int fd, std::unique_ptr<Handle> handle, std::uint16_t channels);

    std::filesystem::path path_;
    int fd_ = -1;
    std::unique_ptr<Handle> handle_;
    std::uint16_t channels_;
    std::uint64_t data_bytes_ = 0;
    std::string last_error_;
};

struct WavFacts {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::uint64_t frames = 0;
};

// Makes a 16-bit PCM WAV file whose writer stopped mid-way valid again: the data runs to the
// last whole frame in the file, a part-frame at the end is cut, and the header's sizes are
// rewritten. None when the file is missing or is not such a WAV file.
std::optional<WavFacts> repair_wav(const std::filesystem::path& path);

// Duration in seconds and one peak (0..1) per tenth of a second, read from a WAV file.
struct WavSummary {
    double duration = 0.0;
    std::vector<double> peaks;
};
std::optional<WavSummary> summarize_wav(SndfileLibrary& sndfile, const std::filesystem::path& path);

}  // namespace orvane::infra::recording
