#pragma once
// A running capture from one ALSA PCM: a thread of its own reads period after period and hands
// each to the data callback. An overrun (the reader fell behind) is recovered and capture goes
// on; any other failure, or an input that delivers nothing for two seconds, ends the stream
// and is reported once through the error callback.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "application/shared/expected.hpp"
#include "infrastructure/audio/alsa_pcm.hpp"

namespace orvane::infra::audio {

// Interleaved samples as the device delivered them: int16_t, uint16_t or float.
struct SampleBlock {
    SampleFormat format;
    unsigned channels;
    const void* data;
    std::size_t samples;  // all channels counted
};

class CaptureStream {
public:
    struct Callbacks {
        std::function<void(const SampleBlock&)> data;     // on the capture thread; keep it short
        std::function<void(const std::string&)> error;    // once, when the stream ends by itself
    };

    // Opens and starts the PCM in the given format, channel count and rate (exactly: a device
    // that cannot deliver them is refused). Only S16, U16 and F32 are read.
    static app::Expected<std::unique_ptr<CaptureStream>, std::string> open(AlsaLibrary& alsa, const std::string& name,
                                                                          const PcmConfig& config,
                                                                          Callbacks callbacks);
    ~CaptureStream();  // stops the thread and closes the PCM
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    const PcmConfig& config() const { return config_; }
    // Overruns recovered so far.
    std::size_t overruns() const { return overruns_.load(); }

private:
    struct Pcm;
    CaptureStream(std::unique_ptr<Pcm> pcm, PcmConfig config, Callbacks callbacks, std::size_t period_frames);
    void run();

    std::unique_ptr<Pcm> pcm_;
    PcmConfig config_;
    Callbacks callbacks_;
    std::size_t period_frames_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> overruns_{0};
    std::thread thread_;
};

}  // namespace orvane::infra::audio
