/*
 * Turns the stored float samples into an MP3 file chunk by chunk: read, scale by the gain and
 * round to 16 bits, encode, write, report progress, look at cancellation. The encoder is fully
 * configured before the file is opened, and a final flush writes what LAME still holds. The handle
 * and the buffers belong to one call, so nothing is carried from one encoding to the next.
 */
#include "infrastructure/audio/player/render/mp3_encoder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "infrastructure/fs/os_error.hpp"
#include "infrastructure/fs/unique_fd.hpp"

namespace orvane::infra::audio::player::render {

namespace {

using app::media::RenderOutcome;

constexpr int kBitRate = 320;
constexpr int kBestQuality = 0;

// Closes the handle through the loaded table, so the LameApi must outlive the pointer that holds
// this deleter.
struct LameClose {
    const LameApi* lame;
    void operator()(lame_global_flags* gf) const { lame->lame_close(gf); }
};

// Reads errno at the moment of the call, so it must directly follow the system call that failed.
std::string errno_text() { return fs::os_error_text(std::error_code(errno, std::generic_category())); }

// write may take fewer bytes than asked, so the loop moves on by what was taken until nothing is
// left; a call interrupted by a signal is repeated. A size of 0 succeeds without a write.
std::optional<std::string> write_all(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "write failed: " + errno_text();
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

// NaN is caught first because clamp lets it through, and converting it, or a value out of range,
// to an integer is undefined. With gain 1, 0.5 gives 16383.5 and rounds to 16384, while 1.5 is
// held at 32767.
std::int16_t to_pcm16(float sample, float gain) {
    const double v = static_cast<double>(sample) * gain * 32767.0;
    if (std::isnan(v)) return 0;
    return static_cast<std::int16_t>(std::round(std::clamp(v, -32768.0, 32767.0)));
}

}  // namespace

std::string lame_setup_error(int code) {
    switch (code) {
        case -1: return "error";
        case -10: return "alloc failure";
        case -11: return "bad bitrate";
        case -12: return "bad sample frequency";
        case -13: return "internal error";
        default: return "error code=" + std::to_string(code);
    }
}

std::string lame_encode_error(int code) {
    switch (code) {
        case -1: return "output buffer is insufficient for encoder output";
        case -2: return "alloc failure";
        case -3: return "attempt to use uninitialized encoder";
        case -4: return "psycho acoustic problems";
        default: return "error code=" + std::to_string(code);
    }
}

RenderOutcome encode_mp3(const LameApi& lame, const SpillSamples<float>& samples, std::uint32_t sample_rate, unsigned channels,
                         const std::filesystem::path& path, float gain, const std::function<void(double)>& progress,
                         const std::function<bool()>& cancelled) {
    std::unique_ptr<lame_global_flags, LameClose> gf(lame.lame_init(), LameClose{&lame});
    if (!gf) return RenderOutcome::failed("cannot create the MP3 encoder");
    // Capped so that a huge unsigned rate cannot turn negative in LAME's int parameter.
    const int rate = static_cast<int>(std::min<std::uint32_t>(sample_rate, std::numeric_limits<std::int32_t>::max()));
    for (int code : {lame.lame_set_num_channels(gf.get(), static_cast<int>(channels)), lame.lame_set_in_samplerate(gf.get(), rate),
                     lame.lame_set_brate(gf.get(), kBitRate), lame.lame_set_quality(gf.get(), kBestQuality)}) {
        if (code < 0) return RenderOutcome::failed("MP3 encoder settings: " + lame_setup_error(code));
    }
    if (int code = lame.lame_init_params(gf.get()); code < 0)
        return RenderOutcome::failed("MP3 encoder start: " + lame_setup_error(code));

    // Opened only once the settings are accepted, so a refusal leaves an existing file at this
    // path untouched.
    fs::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd) return RenderOutcome::failed("cannot create file: " + errno_text());

    // One buffer serves the encoding calls and the flush: 69760 bytes for mono, 110720 for stereo.
    // It has to be checked again if kEncodeChunkFrames grows, since LAME returns -1 when its
    // output does not fit.
    std::vector<unsigned char> out(channels * 40960 + 28800);
    std::vector<float> chunk(kEncodeChunkFrames * channels);
    std::vector<std::int16_t> pcm(kEncodeChunkFrames * channels);
    const std::size_t frames = samples.size() / channels;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min(kEncodeChunkFrames, frames - done);
        if (auto failed = samples.read(done * channels, count * channels, chunk.data()))
            return RenderOutcome::failed(std::move(*failed));
        for (std::size_t i = 0; i < count * channels; ++i) pcm[i] = to_pcm16(chunk[i], gain);
        const int n = static_cast<int>(count);
        const int bytes =
            channels == 1
                ? lame.lame_encode_buffer(gf.get(), pcm.data(), nullptr, n, out.data(), static_cast<int>(out.size()))
                : lame.lame_encode_buffer_interleaved(gf.get(), pcm.data(), n, out.data(), static_cast<int>(out.size()));
        // 0 is a normal result: LAME gathers input until it can give out MP3 data.
        if (bytes < 0) return RenderOutcome::failed("MP3 encoding: " + lame_encode_error(bytes));
        if (auto failed = write_all(fd.get(), out.data(), static_cast<std::size_t>(bytes)))
            return RenderOutcome::failed(std::move(*failed));
        done += count;
        progress(0.75 + 0.25 * static_cast<double>(done) / static_cast<double>(frames));
        if (cancelled()) return RenderOutcome::cancelled();
    }
    const int bytes = lame.lame_encode_flush_nogap(gf.get(), out.data(), static_cast<int>(out.size()));
    if (bytes < 0) return RenderOutcome::failed("MP3 finish: " + lame_encode_error(bytes));
    if (auto failed = write_all(fd.get(), out.data(), static_cast<std::size_t>(bytes)))
        return RenderOutcome::failed(std::move(*failed));
    // Some file systems report a failed write only on closing, so success waits for this result.
    if (fd.close() != 0) return RenderOutcome::failed("write failed: " + errno_text());
    return RenderOutcome::success();
}

}  // namespace orvane::infra::audio::player::render
