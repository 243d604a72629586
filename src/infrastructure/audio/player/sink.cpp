/*
 * Turns the controls set by the engine into changes of the signal, one short step at a time. The
 * two sides share only atomics: the engine stores volume, pause and stop, and render_step reads
 * them, pulls from the shifter and publishes position, pitch and the end. Seeks go to the decoder
 * directly and come back through take_flush.
 */
#include "infrastructure/audio/player/sink.hpp"

#include <algorithm>
#include <cmath>

namespace orvane::infra::audio::player {

PlaybackSink::PlaybackSink(std::unique_ptr<RunAheadSource> decoder, std::shared_ptr<PitchCell> pitch)
    : decoder_(decoder.get()) {
    // decoder_ took the raw pointer before this move; it stays valid as long as the shifter keeps
    // the decoder.
    shifter_ = std::make_unique<PitchShiftSource>(std::move(decoder), std::move(pitch));
    format_ = {shifter_->channels(), shifter_->sample_rate()};
    // 48000 Hz gives 240 frames; the floor of 1 keeps a step from being empty at tiny rates.
    step_frames_ = std::max<std::size_t>(1, format_.rate / 200);
}

double PlaybackSink::position() const {
    return format_.rate == 0 ? 0.0
                             : static_cast<double>(position_frames_.load(std::memory_order_relaxed)) / format_.rate;
}

bool PlaybackSink::try_seek(double seconds, std::chrono::milliseconds limit) {
    if (len() == 0) return false;
    return decoder_->seek(seconds, limit);
}

std::size_t PlaybackSink::render_step(std::int16_t* out) {
    // Handled before the pause check, so a seek on a paused sink is answered too instead of
    // running into its time limit.
    if (auto target = decoder_->take_flush()) {
        shifter_->restart();
        position_frames_.store(static_cast<std::uint64_t>(std::llround(*target * format_.rate)),
                               std::memory_order_relaxed);
    }
    if (stopped_.load(std::memory_order_relaxed) || finished_.load(std::memory_order_relaxed) ||
        paused_.load(std::memory_order_relaxed))
        return 0;
    const std::size_t want = step_frames_ * format_.channels;
    const std::size_t got = shifter_->read(out, want);
    if (got == 0 && shifter_->finished()) {
        finished_.store(true);
        return 0;
    }
    const float volume = volume_.load(std::memory_order_relaxed);
    if (volume != 1.0f) {
        // Clamping avoids wrap-around when the volume is above 1: 30000 at 1.5 gives 45000, stored
        // as 32767.
        for (std::size_t i = 0; i < got; ++i)
            out[i] = static_cast<std::int16_t>(std::clamp(std::lrint(out[i] * volume), -32768L, 32767L));
    }
    output_pitch_.store(shifter_->output_pitch(), std::memory_order_relaxed);
    const std::size_t frames = got / format_.channels;
    position_frames_.fetch_add(frames, std::memory_order_relaxed);
    return frames;
}

}  // namespace orvane::infra::audio::player
