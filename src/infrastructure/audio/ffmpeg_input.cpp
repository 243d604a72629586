/*
 * Feeds an audio file to FFmpeg's demuxers through read and seek callbacks on a descriptor opened
 * here. `open` fills an `Impl` step by step with the descriptor, the function table, the I/O
 * context and the format context. A return at any step leaves the cleanup to the destructor of
 * `Impl`, which releases whatever exists by then.
 */
#include "infrastructure/audio/ffmpeg_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "infrastructure/fs/unique_fd.hpp"

namespace orvane::infra::audio {

namespace {

constexpr int kReadBuffer = 64 * 1024;

int read_packet(void* opaque, std::uint8_t* buf, int size) {
    int fd = *static_cast<int*>(opaque);
    for (;;) {
        auto n = ::read(fd, buf, static_cast<std::size_t>(size));
        if (n > 0) return static_cast<int>(n);
        // FFmpeg expects its own end-of-file code here, not a count of 0. A read interrupted by a
        // signal is repeated instead of being reported as an error.
        if (n == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

std::int64_t seek_packet(void* opaque, std::int64_t offset, int whence) {
    int fd = *static_cast<int*>(opaque);
    // FFmpeg asks for the file's size through the seek callback; the read position stays where it
    // is.
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return AVERROR(errno);
        return st.st_size;
    }
    // `lseek` does not know this flag, so only the plain SEEK_* value is passed on.
    whence &= ~AVSEEK_FORCE;
    auto at = ::lseek(fd, offset, whence);
    return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

std::string ffmpeg_error_text(const FfmpegApi& api, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    api.av_strerror(code, text, sizeof text);
    return text;
}

// Lives on the heap so that the address of `fd` given to FFmpeg stays the same when an
// `AudioInput` is moved.
struct AudioInput::Impl {
    std::shared_ptr<const FfmpegApi> api;  // outlives `io` and `format`
    fs::UniqueFd file;
    int fd = -1;  // the descriptor the callbacks read; outlives `io`
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    ~Impl() {
        // The format context goes first because it uses `io`; closing it leaves a caller-supplied
        // `io` to its owner.
        if (format) api->avformat_close_input(&format);
        if (io) {
            // Freed through the context, since FFmpeg may have replaced the buffer it was given,
            // and `avio_context_free` does not free it.
            api->av_freep(&io->buffer);
            api->avio_context_free(&io);
        }
    }
};

AudioInput::AudioInput(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AudioInput::AudioInput(AudioInput&&) noexcept = default;
AudioInput& AudioInput::operator=(AudioInput&&) noexcept = default;
AudioInput::~AudioInput() = default;

AVFormatContext* AudioInput::format() const { return impl_->format; }

const FfmpegApi& AudioInput::api() const { return *impl_->api; }

app::Expected<AudioInput, std::string> AudioInput::open(FfmpegLibrary& ffmpeg, const std::filesystem::path& path) {
    auto impl = std::make_unique<Impl>();
    // The file is opened before FFmpeg is asked for, so a missing file gives the system's error
    // without loading the libraries.
    impl->file = fs::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!impl->file) return app::fail(std::string(std::strerror(errno)));
    impl->fd = impl->file.get();
    auto loaded = ffmpeg.api();
    if (!loaded) return app::fail(loaded.error());
    impl->api = std::move(*loaded);
    const FfmpegApi& api = *impl->api;

    // Must come from FFmpeg's allocator, because FFmpeg may free or reallocate it.
    auto* buffer = static_cast<unsigned char*>(api.av_malloc(kReadBuffer));
    if (!buffer) return app::fail(ffmpeg_error_text(api, AVERROR(ENOMEM)));
    impl->io = api.avio_alloc_context(buffer, kReadBuffer, 0, &impl->fd, read_packet, nullptr, seek_packet);
    if (!impl->io) {
        // Without a context nothing owns the buffer yet; from here on `Impl` frees it.
        api.av_free(buffer);
        return app::fail(ffmpeg_error_text(api, AVERROR(ENOMEM)));
    }
    impl->format = api.avformat_alloc_context();
    if (!impl->format) return app::fail(ffmpeg_error_text(api, AVERROR(ENOMEM)));
    impl->format->pb = impl->io;

    AVDictionary* options = nullptr;
    api.av_dict_set(&options, "format_whitelist", kAudioDemuxers, 0);
    api.av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The path names the input only as a hint for probing: the bytes come through `io`.
    int rc = api.avformat_open_input(&impl->format, path.c_str(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    api.av_dict_free(&options);
    if (rc < 0) return app::fail(ffmpeg_error_text(api, rc));  // FFmpeg has freed the context
    return AudioInput(std::move(impl));
}

}  // namespace orvane::infra::audio
