/*
 * Derives a playback position from arithmetic on a steady clock and serves it through the audio
 * output interface. The output methods here take the mutex first and pass the current instant to
 * the clock, which has no lock or time source of its own. An empty clock means idle: play creates
 * one, stop drops it, and the calls in between act on it or answer for the idle case.
 */
#include "infrastructure/audio/player/virtual_output.hpp"

namespace orvane::infra::audio {

namespace {
double seconds(VirtualClock::Clock::duration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

void VirtualClock::pause(Clock::time_point now) {
    // A second pause must not add the span since started_ again. With base 10, started at 100 s
    // and paused at 105 s, base_ becomes 15 and stays there.
    if (paused_) return;
    base_ += seconds(now - started_);
    paused_ = true;
}

void VirtualClock::resume(Clock::time_point now) {
    // Resuming a running clock would move started_ forward and lose the time played since.
    if (!paused_) return;
    paused_ = false;
    started_ = now;
}

void VirtualClock::seek(double position, Clock::time_point now) {
    base_ = position;
    started_ = now;
}

double VirtualClock::position(Clock::time_point now) const {
    return paused_ ? base_ : base_ + seconds(now - started_);
}

std::vector<app::media::OutputDevice> placeholder_output_devices() {
    return {{"soundcard-output-1", "Focusrite Scarlett 2i2 USB", true},
            {"soundcard-output-2", "Realtek High Definition Audio", false}};
}

void VirtualAudioOutput::set_output_device(const std::string& id) {
    std::lock_guard lock(mu_);
    device_id_ = id;
}

app::media::FailureText VirtualAudioOutput::play(const std::filesystem::path&, std::int32_t, double start_seconds,
                                                 double) {
    std::lock_guard lock(mu_);
    // Replaces any earlier clock, so a play during a pause starts out running.
    clock_.emplace(start_seconds, now_());
    return std::nullopt;
}

void VirtualAudioOutput::pause() {
    std::lock_guard lock(mu_);
    if (clock_) clock_->pause(now_());
}

app::media::FailureText VirtualAudioOutput::resume(double) {
    std::lock_guard lock(mu_);
    if (!clock_) return std::string("No track loaded to resume");
    clock_->resume(now_());
    return std::nullopt;
}

void VirtualAudioOutput::stop() {
    std::lock_guard lock(mu_);
    clock_.reset();
}

app::media::FailureText VirtualAudioOutput::seek(double seconds) {
    std::lock_guard lock(mu_);
    if (!clock_) return std::string("Cannot seek while idle");
    clock_->seek(seconds, now_());
    return std::nullopt;
}

double VirtualAudioOutput::position() {
    std::lock_guard lock(mu_);
    return clock_ ? clock_->position(now_()) : 0.0;
}

bool VirtualAudioOutput::is_playing() {
    std::lock_guard lock(mu_);
    return clock_ && !clock_->paused();
}

std::optional<std::string> VirtualAudioOutput::device_id() const {
    std::lock_guard lock(mu_);
    return device_id_;
}

}  // namespace orvane::infra::audio
