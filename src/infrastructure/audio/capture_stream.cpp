/*
 * Captures audio from an ALSA input on a thread of its own and hands interleaved samples to the
 * callbacks, which run on that thread. open configures and starts the device before the object
 * exists, so a setup failure is returned as text; later failures go to the error callback and end
 * the loop. The destructor raises the stop flag and waits for the thread before the device is
 * closed.
 */
#include "infrastructure/audio/capture_stream.hpp"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

namespace orvane::infra::audio {

namespace {

// How long a poll waits before the thread looks at its stop flag again.
constexpr int kPollMs = 50;
// A running input that delivers nothing for this long has failed (a server gone, a device
// pulled out without an error).
constexpr auto kSilentInputLimit = std::chrono::seconds(2);
// Asked of the device; it may choose other sizes.
constexpr unsigned kPeriodUs = 20'000;
// Ten periods of 20 ms: roughly how late the thread may be before the device overruns.
constexpr unsigned kBufferUs = 200'000;

// Other maps to the unknown format, which open refuses; the thread therefore only meets the three
// formats that sample_bytes sizes correctly.
snd_pcm_format_t alsa_format(SampleFormat f) {
    switch (f) {
        case SampleFormat::S16: return SND_PCM_FORMAT_S16;
        case SampleFormat::U16: return SND_PCM_FORMAT_U16;
        case SampleFormat::F32: return SND_PCM_FORMAT_FLOAT;
        case SampleFormat::Other: break;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

std::size_t sample_bytes(SampleFormat f) { return f == SampleFormat::F32 ? 4 : 2; }

std::string alsa_error(const AlsaApi& alsa, const char* what, int err) {
    return std::string(what) + ": " + alsa.snd_strerror(err);
}

}  // namespace

// Owns the open device and a share of the function table, so the close function is still there
// when the destructor needs it. Every early return in open closes the device through this.
struct CaptureStream::Pcm {
    std::shared_ptr<const AlsaApi> alsa;
    snd_pcm_t* handle = nullptr;
    ~Pcm() {
        if (handle) alsa->snd_pcm_close(handle);
    }
};

app::Expected<std::unique_ptr<CaptureStream>, std::string> CaptureStream::open(AlsaLibrary& library,
                                                                             const std::string& name,
                                                                             const PcmConfig& config,
                                                                             Callbacks callbacks) {
    auto format = alsa_format(config.format);
    if (format == SND_PCM_FORMAT_UNKNOWN) return app::fail("unsupported sample format " + config.format_name);
    auto api = library.api();
    if (!api) return app::fail(std::move(api.error()));
    // The reference is to the table itself, so it stays valid when the shared pointer moves into
    // pcm just below.
    const AlsaApi& alsa = **api;
    auto pcm = std::make_unique<Pcm>();
    pcm->alsa = std::move(*api);
    int err = alsa.snd_pcm_open(&pcm->handle, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0) {
        // Keeps the destructor from closing a device that did not open.
        pcm->handle = nullptr;
        return app::fail(alsa_error(alsa, "cannot open the input", err));
    }
    HwParams params(alsa);
    snd_pcm_hw_params_t* hw = params.get();
    unsigned rate = config.rate;
    unsigned period_us = kPeriodUs;
    unsigned buffer_us = kBufferUs;
    // Each call narrows the parameter set for the next, and the chain stops at the first failure
    // with its code in err.
    if ((err = alsa.snd_pcm_hw_params_any(pcm->handle, hw)) < 0 ||
        (err = alsa.snd_pcm_hw_params_set_access(pcm->handle, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = alsa.snd_pcm_hw_params_set_format(pcm->handle, hw, format)) < 0 ||
        (err = alsa.snd_pcm_hw_params_set_channels(pcm->handle, hw, config.channels)) < 0 ||
        (err = alsa.snd_pcm_hw_params_set_rate_near(pcm->handle, hw, &rate, nullptr)) < 0)
        return app::fail(alsa_error(alsa, "cannot configure the input", err));
    // The call above writes back the rate it settled on. Asked for 44100 and given 48000, the
    // stream is refused, because the samples would not have the rate the configuration states.
    if (rate != config.rate) return app::fail("the input cannot capture at " + std::to_string(config.rate) + " Hz");
    // Results are ignored because both times are wishes; the period size actually granted is read
    // back after the parameters are applied.
    alsa.snd_pcm_hw_params_set_buffer_time_near(pcm->handle, hw, &buffer_us, nullptr);
    alsa.snd_pcm_hw_params_set_period_time_near(pcm->handle, hw, &period_us, nullptr);
    if ((err = alsa.snd_pcm_hw_params(pcm->handle, hw)) < 0) return app::fail(alsa_error(alsa, "cannot configure the input", err));
    snd_pcm_uframes_t period = 0;
    int dir = 0;
    // The fallback is 20 ms of frames, 960 at 48000 Hz; a zero period would leave run with an
    // empty buffer.
    if (alsa.snd_pcm_hw_params_get_period_size(hw, &period, &dir) < 0 || period == 0) period = config.rate / 50;
    // Capture is started explicitly because run waits for data before it reads, and waiting does
    // not start a device.
    if ((err = alsa.snd_pcm_prepare(pcm->handle)) < 0 || (err = alsa.snd_pcm_start(pcm->handle)) < 0)
        return app::fail(alsa_error(alsa, "cannot start the input", err));
    return std::unique_ptr<CaptureStream>(new CaptureStream(std::move(pcm), config, std::move(callbacks), period));
}

CaptureStream::CaptureStream(std::unique_ptr<Pcm> pcm, PcmConfig config, Callbacks callbacks, std::size_t period_frames)
    : pcm_(std::move(pcm)), config_(std::move(config)), callbacks_(std::move(callbacks)), period_frames_(period_frames) {
    // Started in the body, when every member that run uses has been initialised.
    thread_ = std::thread([this] { run(); });
}

// The thread sees the flag after at most one poll plus any callback in progress. A callback must
// not destroy the stream, since a thread cannot join itself.
CaptureStream::~CaptureStream() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void CaptureStream::run() {
    const AlsaApi& alsa = *pcm_->alsa;
    snd_pcm_t* pcm = pcm_->handle;
    // A frame is one sample per channel: 4 bytes for 16-bit stereo, so 960 frames need 3840 bytes.
    const std::size_t frame_bytes = sample_bytes(config_.format) * config_.channels;
    std::vector<std::uint8_t> buffer(period_frames_ * frame_bytes);
    auto last_data = std::chrono::steady_clock::now();
    auto fail = [this](const std::string& text) {
        if (callbacks_.error) callbacks_.error(text);
    };
    while (!stop_) {
        int ready = alsa.snd_pcm_wait(pcm, kPollMs);
        // A failed wait is passed on as if the read had failed, so both share the recovery below.
        // A wait that merely timed out goes on to the read, which then reports -EAGAIN.
        snd_pcm_sframes_t got = ready < 0 ? ready : alsa.snd_pcm_readi(pcm, buffer.data(), period_frames_);
        if (got == -EAGAIN || got == 0) {
            if (std::chrono::steady_clock::now() - last_data > kSilentInputLimit) {
                fail("the input delivered nothing for two seconds");
                return;
            }
            continue;
        }
        if (got < 0) {
            int err = static_cast<int>(got);
            if (err == -EPIPE) overruns_++;
            // An overrun or a suspend is recovered; what cannot be recovered ends the stream.
            if (alsa.snd_pcm_recover(pcm, err, 1) < 0 ||
                (alsa.snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED && alsa.snd_pcm_start(pcm) < 0)) {
                fail(alsa_error(alsa, "capture failed", err));
                return;
            }
            continue;
        }
        last_data = std::chrono::steady_clock::now();
        // ALSA counts frames while the callback gets a count of samples: 960 stereo frames are
        // 1920. The next read overwrites this buffer, so a callback must not rely on its contents
        // after returning.
        if (callbacks_.data)
            callbacks_.data({config_.format, config_.channels, buffer.data(),
                             static_cast<std::size_t>(got) * config_.channels});
    }
}

}  // namespace orvane::infra::audio
