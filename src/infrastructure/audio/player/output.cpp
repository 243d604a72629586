#include "infrastructure/audio/player/output.hpp"

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "infrastructure/audio/alsa_pcm.hpp"

namespace orvane::infra::audio::player {

namespace {

// The device's buffer: short enough that a seek or a pitch change is heard soon, long enough
// to ride out a busy computer.
constexpr unsigned kLatencyMicros = 60000;
constexpr int kWaitMillis = 20;
constexpr auto kIdleStep = std::chrono::milliseconds(5);

class AlsaOutputStream final : public OutputStream {
public:
    AlsaOutputStream(std::shared_ptr<const AlsaApi> alsa, snd_pcm_t* pcm, StreamFormat format)
        : alsa_(std::move(alsa)), pcm_(pcm), format_(format) {
        thread_ = std::thread([this] { write_loop(); });
    }
    ~AlsaOutputStream() override {
        closing_.store(true);
        if (thread_.joinable()) thread_.join();
        alsa_->snd_pcm_close(pcm_);
    }

    bool attach(std::shared_ptr<PlaybackSink> sink) override {
        if (sink_) return false;
        sink_ = std::move(sink);
        attached_.store(sink_.get(), std::memory_order_release);
        return true;
    }

private:
    // The audio side: pulls one step from the sink and writes it; never reads a file,
    // allocates or takes a lock.
    void write_loop() {
        std::vector<std::int16_t> step;
        PlaybackSink* current = nullptr;
        while (!closing_.load(std::memory_order_relaxed)) {
            if (!current) {
                current = attached_.load(std::memory_order_acquire);
                if (current) step.assign(current->step_frames() * format_.channels, 0);  // once, before playing
            }
            const std::size_t frames = current ? current->render_step(step.data()) : 0;
            if (frames == 0) {
                std::this_thread::sleep_for(kIdleStep);
                continue;
            }
            if (!write_all(step.data(), frames)) {
                current->stop();  // the device failed: the track ends
            }
        }
    }

    bool write_all(const std::int16_t* data, std::size_t frames) {
        while (frames > 0 && !closing_.load(std::memory_order_relaxed)) {
            auto n = alsa_->snd_pcm_writei(pcm_, data, frames);
            if (n == -EAGAIN) {
                // A full buffer that has not started (its threshold lies above what fits): start it.
                if (alsa_->snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) alsa_->snd_pcm_start(pcm_);
                alsa_->snd_pcm_wait(pcm_, kWaitMillis);
                continue;
            }
            if (n < 0) {
                if (alsa_->snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return false;
                continue;
            }
            data += static_cast<std::size_t>(n) * format_.channels;
            frames -= static_cast<std::size_t>(n);
        }
        return true;
    }

    std::shared_ptr<const AlsaApi> alsa_;
    snd_pcm_t* pcm_;
    StreamFormat format_;
    std::shared_ptr<PlaybackSink> sink_;
    std::atomic<PlaybackSink*> attached_{nullptr};
    std::atomic<bool> closing_{false};
    std::thread thread_;
};

}  // namespace

std::vector<std::string> AlsaOutputLayer::output_device_names() {
    std::vector<std::string> out;
    for (auto& hint : pcm_hints(*alsa_))
        if (hint.output) out.push_back(std::move(hint.name));
    return out;
}

std::optional<std::string> AlsaOutputLayer::default_output_name() {
    // ALSA's default PCM is "default"; opening it to ask could hang on a stalled sound server.
    return std::string("default");
}

app::Expected<std::unique_ptr<OutputStream>, OpenError> AlsaOutputLayer::open(const std::optional<std::string>& device,
                                                                              const StreamFormat& format) {
    auto api = alsa_->api();
    if (!api) return app::fail(OpenError{std::move(api.error()), false});
    const AlsaApi& alsa = **api;
    const std::string name = device.value_or("default");
    snd_pcm_t* pcm = nullptr;
    int rc = alsa.snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (rc < 0) return app::fail(OpenError{alsa.snd_strerror(rc), rc == -EBUSY});
    rc = alsa.snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels, format.rate, 1,
                            kLatencyMicros);
    if (rc < 0) {
        alsa.snd_pcm_close(pcm);
        return app::fail(OpenError{alsa.snd_strerror(rc), false});
    }
    return std::unique_ptr<OutputStream>(std::make_unique<AlsaOutputStream>(std::move(*api), pcm, format));
}

}  // namespace orvane::infra::audio::player
