#pragma once
// Playback on a virtual clock: a loaded track advances one second per second, without sound.
// It is the output while the server has no sound engine, and the engine's fallback for a file
// or a device that cannot sound, so the player, its ticker and every screen behave the same
// with or without working hardware.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "application/media/ports.hpp"

namespace orvane::infra::audio {

// A position that runs in real time from `base`, or holds while paused. It has no end: it goes
// on past the track's duration until stopped.
class VirtualClock {
public:
    using Clock = std::chrono::steady_clock;

    VirtualClock(double base, Clock::time_point now) : started_(now), base_(base) {}

    void pause(Clock::time_point now);
    void resume(Clock::time_point now);
    // Moves to the position, unclamped; pausing is kept.
    void seek(double position, Clock::time_point now);
    double position(Clock::time_point now) const;
    bool paused() const { return paused_; }

private:
    Clock::time_point started_;
    double base_;
    bool paused_ = false;
};

// The two outputs listed when no device can be enumerated.
std::vector<app::media::OutputDevice> placeholder_output_devices();

// The AudioOutput of the virtual clock: idle until the first play and after stop; every play
// runs on the clock. Volume and pitch have nothing to act on.
class VirtualAudioOutput final : public app::media::AudioOutput {
public:
    using Now = std::function<VirtualClock::Clock::time_point()>;
    explicit VirtualAudioOutput(Now now = [] { return VirtualClock::Clock::now(); }) : now_(std::move(now)) {}

    std::vector<app::media::OutputDevice> devices() override { return placeholder_output_devices(); }
    void set_output_device(const std::string& id) override;
    app::media::FailureText play(const std::filesystem::path& file, std::int32_t pitch, double start_seconds,
                                 double volume) override;
    void pause() override;
    app::media::FailureText resume(double volume) override;
    void stop() override;
    app::media::FailureText seek(double seconds) override;
    void set_volume(double) override {}
    void set_pitch(std::int32_t) override {}
    double position() override;
    bool is_playing() override;

    // The device chosen last; it applies from the next play of a sounding output.
    std::optional<std::string> device_id() const;

private:
    Now now_;
    mutable std::mutex mu_;
    std::optional<VirtualClock> clock_;  // none while idle
    std::optional<std::string> device_id_;
};

}  // namespace orvane::infra::audio
