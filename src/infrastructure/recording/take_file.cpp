/*
 * Writes takes as 16-bit WAV files through libsndfile, and mends and summarises finished or
 * interrupted ones. A take goes through create, any number of writes, and finalize; after that,
 * writes store nothing. While it is recorded, update_header followed by sync puts both the audio
 * and matching header sizes on disk. The repair works on the raw bytes without libsndfile, while
 * the summary decodes the samples through it and relies on a valid header.
 */
#include "infrastructure/recording/take_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "infrastructure/fs/os_error.hpp"
#include "infrastructure/recording/sndfile_library.hpp"

namespace orvane::infra::recording {

namespace {

std::string errno_text(int err) { return fs::os_error_text(std::error_code(err, std::generic_category())); }

// RIFF numbers are little-endian, and building them byte by byte works on any host and at any
// alignment. The bytes 10 B1 02 00 give 0x0002B110, which is 176400.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A partial write counts as a failure and is not continued.
bool pwrite_all(int fd, const void* data, std::size_t size, off_t at) {
    return ::pwrite(fd, data, size, at) == static_cast<ssize_t>(size);
}

}  // namespace

// Holds its own share of the function table, so the functions needed to close the file live as
// long as the file does.
struct TakeFile::Handle {
    std::shared_ptr<const SndfileApi> sf;
    SNDFILE* file = nullptr;
};

app::Expected<std::unique_ptr<TakeFile>, TakeFile::CreateError> TakeFile::create(SndfileLibrary& sndfile,
                                                                               const std::filesystem::path& path,
                                                                               std::uint32_t sample_rate,
                                                                               std::uint16_t channels) {
    // Before the file exists: without the library nothing is left behind.
    auto sf = sndfile.api();
    if (!sf) return app::fail(CreateError{false, std::move(sf.error())});
    // O_EXCL makes the check for an existing file and the creation one step, so two takes cannot
    // both claim a path.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        int err = errno;
        return app::fail(CreateError{err == EEXIST, errno_text(err)});
    }
    SF_INFO info{};
    info.samplerate = static_cast<int>(sample_rate);
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    auto handle = std::make_unique<Handle>();
    handle->sf = std::move(*sf);
    // SF_FALSE leaves the descriptor with this class: sf_close does not close it, and finalize can
    // still fsync it afterwards.
    handle->file = handle->sf->sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!handle->file) {
        // With no handle to ask, the null argument fetches the error of the failed open. The text
        // is copied before the clean-up, which removes the file just created so that the path is
        // free again.
        std::string text = handle->sf->sf_strerror(nullptr);
        ::close(fd);
        ::unlink(path.c_str());
        return app::fail(CreateError{false, text});
    }
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<TakeFile>(new TakeFile(path, fd, std::move(handle), channels));
}

TakeFile::TakeFile(std::filesystem::path path, int fd, std::unique_ptr<Handle> handle, std::uint16_t channels)
    : path_(std::move(path)), fd_(fd), handle_(std::move(handle)), channels_(channels) {}

TakeFile::~TakeFile() {
    // Must come before the descriptor is closed, because sf_close still writes the header through
    // it.
    if (handle_ && handle_->file) handle_->sf->sf_close(handle_->file);
    if (fd_ >= 0) ::close(fd_);
}

std::size_t TakeFile::write(std::span<const std::int16_t> samples) {
    if (!handle_->file || samples.empty()) return 0;
    // Samples of an incomplete last frame are not written: 7 samples in stereo give 6, and the
    // return value tells the caller so.
    std::size_t whole = samples.size() - samples.size() % channels_;
    auto written = handle_->sf->sf_write_short(handle_->file, samples.data(), static_cast<sf_count_t>(whole));
    if (written < 0) written = 0;
    if (static_cast<std::size_t>(written) < whole) {
        last_error_ = handle_->sf->sf_strerror(handle_->file);
        // A short write may end inside a frame; the next write starts again at its beginning.
        written -= written % channels_;
        // In stereo with 400 bytes stored, a write that stops after 5 samples is cut to 4, and the
        // next one starts at frame (200 + 4) / 2 = 102. The count must not include the new samples
        // yet, so it is raised only below.
        auto frames = static_cast<sf_count_t>((data_bytes_ / 2 + static_cast<std::uint64_t>(written)) / channels_);
        handle_->sf->sf_seek(handle_->file, frames, SFM_WRITE | SEEK_SET);
    }
    data_bytes_ += static_cast<std::uint64_t>(written) * 2;
    return static_cast<std::size_t>(written);
}

bool TakeFile::update_header() {
    if (!handle_->file) return false;
    // Nothing is closed, so recording goes on afterwards. Success is read from the handle's error
    // state, not from the command's result.
    handle_->sf->sf_command(handle_->file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    return handle_->sf->sf_error(handle_->file) == SF_ERR_NO_ERROR;
}

// fdatasync also writes the file size needed to read the data back, but may leave out details such
// as timestamps.
bool TakeFile::sync() { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

// Closing libsndfile writes the last header, so it comes before the fsync. Later steps run even
// after a failure, and the first error is the one returned. A second call finds nothing open and
// returns no error.
std::optional<std::string> TakeFile::finalize() {
    std::optional<std::string> error;
    if (handle_->file) {
        if (handle_->sf->sf_close(handle_->file) != 0) error = handle_->sf->sf_strerror(nullptr);
        handle_->file = nullptr;
    }
    if (fd_ >= 0) {
        if (::fsync(fd_) != 0 && !error) error = errno_text(errno);
        if (::close(fd_) != 0 && !error) error = errno_text(errno);
        fd_ = -1;
    }
    return error;
}

std::optional<WavFacts> repair_wav(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Closes the descriptor on each of the many returns below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    unsigned char head[12];
    if (size < 12 || ::pread(fd, head, 12, 0) != 12) return std::nullopt;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return std::nullopt;

    WavFacts facts;
    std::uint16_t block_align = 0;
    bool have_format = false;
    std::uint64_t at = 12;
    // Walks the chunks from the one after the 12-byte RIFF head until the data chunk, where the
    // repair is made and the walk ends.
    while (at + 8 <= size) {
        unsigned char chunk[8];
        if (::pread(fd, chunk, 8, static_cast<off_t>(at)) != 8) return std::nullopt;
        std::uint32_t chunk_size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (chunk_size < 16 || ::pread(fd, fmt, 16, static_cast<off_t>(at + 8)) != 16) return std::nullopt;
            std::uint16_t tag = le16(fmt);
            facts.channels = le16(fmt + 2);
            facts.sample_rate = le32(fmt + 4);
            block_align = le16(fmt + 12);
            std::uint16_t bits = le16(fmt + 14);
            // The last condition also keeps the frame size from being zero, which the division
            // below depends on.
            if ((tag != 1 && tag != 0xFFFE) || bits != 16 || facts.channels == 0 || facts.sample_rate == 0 ||
                block_align != facts.channels * 2)
                return std::nullopt;
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format) return std::nullopt;
            // The audio runs to the end of the file: the writer puts the data chunk last.
            const std::uint64_t start = at + 8;
            // The size stored in the chunk is ignored, as it may be out of date. With 4-byte
            // frames, data from byte 44 and a file of 1047 bytes, 1003 bytes remain: 250 frames or
            // 1000 bytes. The file is cut to 1044, the data size becomes 1000 and the RIFF size
            // 1036.
            facts.frames = (size - start) / block_align;
            const std::uint64_t data = facts.frames * block_align;
            // Both header sizes are 32-bit fields, so a longer file cannot be described and is
            // left unchanged.
            if (data > 0xFFFFFFFFULL - start) return std::nullopt;
            if (start + data != size && ::ftruncate(fd, static_cast<off_t>(start + data)) != 0) return std::nullopt;
            unsigned char value[4];
            put32(value, static_cast<std::uint32_t>(data));
            // Fields that are already right are not rewritten, so a second repair changes nothing.
            if (le32(chunk + 4) != data && !pwrite_all(fd, value, 4, static_cast<off_t>(at + 4))) return std::nullopt;
            put32(value, static_cast<std::uint32_t>(start + data - 8));
            if (le32(head + 4) != start + data - 8 && !pwrite_all(fd, value, 4, 4)) return std::nullopt;
            if (::fsync(fd) != 0) return std::nullopt;
            return facts;
        }
        // Chunks are padded to an even length, and the pad byte is not part of the stored size: a
        // chunk of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + chunk_size + (chunk_size & 1);
    }
    return std::nullopt;
}

std::optional<WavSummary> summarize_wav(SndfileLibrary& sndfile, const std::filesystem::path& path) {
    auto sf = sndfile.api();
    if (!sf) return std::nullopt;
    SF_INFO info{};
    SNDFILE* file = (*sf)->sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return std::nullopt;
    WavSummary summary;
    if (info.samplerate > 0) summary.duration = static_cast<double>(info.frames) / info.samplerate;
    // One peak per tenth of a second, as the recorder collects them.
    const sf_count_t block = std::max(1, info.samplerate / 10);
    std::vector<short> buffer(static_cast<std::size_t>(block) * std::max(1, info.channels));
    for (;;) {
        auto frames = (*sf)->sf_readf_short(file, buffer.data(), block);
        if (frames <= 0) break;
        int peak = 0;
        // All channels share one peak. The sample is widened to int first because -32768 has no
        // positive counterpart in 16 bits; it gives 32768 and so a peak of exactly 1.0.
        for (sf_count_t i = 0; i < frames * info.channels; ++i) peak = std::max(peak, std::abs(int(buffer[i])));
        summary.peaks.push_back(std::min(1.0, peak / 32768.0));
    }
    (*sf)->sf_close(file);
    return summary;
}

}  // namespace orvane::infra::recording
