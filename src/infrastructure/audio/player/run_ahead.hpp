#pragma once
// The decoder running ahead of the audio side: a thread of its own reads the file into a ring
// of samples allocated at creation, and the audio side takes from the ring without a lock, a
// file read or an allocation. Seeks are asked of the reading thread, which moves the decoder
// and then has the audio side drop what the ring still holds from before.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "infrastructure/audio/player/pitch_shift.hpp"
#include "infrastructure/audio/player/source.hpp"

namespace orvane::infra::audio::player {

class RunAheadSource final : public SampleSource {
public:
    // The ring holds `ring_seconds` of the source's signal.
    explicit RunAheadSource(ResilientAudioSource source, double ring_seconds = 1.0);
    ~RunAheadSource() override;  // stops and joins the reading thread
    RunAheadSource(const RunAheadSource&) = delete;
    RunAheadSource& operator=(const RunAheadSource&) = delete;

    // The audio side.
    std::size_t read(std::int16_t* out, std::size_t max) override;
    bool ended() const override;
    unsigned channels() const override { return channels_; }
    std::uint32_t sample_rate() const override { return rate_; }
    std::optional<double> total_duration() const override { return duration_; }
    // The audio side never seeks the file itself: see `seek`.
    bool try_seek(double) override { return false; }
    // Called by the audio side at every control step: after a seek that landed, drops the old
    // samples and returns the seek's target.
    std::optional<double> take_flush();

    // The control side: true once the decoder moved and the audio side dropped the samples
    // from before; false when the decoder refused, or the audio side did not answer in time.
    bool seek(double seconds, std::chrono::milliseconds limit);

private:
    void feed();

    ResilientAudioSource source_;
    const unsigned channels_;
    const std::uint32_t rate_;
    const std::optional<double> duration_;

    std::vector<std::int16_t> ring_;
    std::atomic<std::size_t> write_{0};  // samples written ever; the reading thread's
    std::atomic<std::size_t> read_{0};   // samples taken ever; the audio side's
    std::atomic<bool> eof_{false};

    // A seek that landed, waiting for the audio side.
    double flush_target_ = 0;
    std::atomic<std::uint64_t> flush_request_{0};
    std::atomic<std::uint64_t> flush_done_{0};

    std::mutex mu_;  // the control side and the reading thread only
    std::condition_variable cv_;
    std::atomic<bool> stopping_{false};
    std::optional<double> seek_wanted_;
    std::uint64_t seeks_asked_ = 0;
    std::uint64_t seeks_answered_ = 0;
    bool seek_result_ = false;
    std::thread thread_;
};

}  // namespace orvane::infra::audio::player
