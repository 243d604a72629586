#pragma once
// The playback sink: one source chain on one output stream, with volume, pause, stop, seek
// and position. The engine drives it from its side; the stream's audio side pulls from it in
// steps of 5 ms of audio and applies the controls between steps, without locks or
// allocations.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "infrastructure/audio/player/pitch_shift.hpp"
#include "infrastructure/audio/player/run_ahead.hpp"

namespace orvane::infra::audio::player {

// The signal an output stream is opened for: the chain's own; ALSA's plug layer converts.
struct StreamFormat {
    unsigned channels = 2;
    std::uint32_t rate = 48000;
};

class PlaybackSink {
public:
    // The chain: the shifter over the decoder that runs ahead. Starts paused.
    PlaybackSink(std::unique_ptr<RunAheadSource> decoder, std::shared_ptr<PitchCell> pitch);

    StreamFormat format() const { return format_; }
    // Frames per control step: 5 ms of audio.
    std::size_t step_frames() const { return step_frames_; }

    // The engine's side.
    void set_volume(float volume) { volume_.store(volume, std::memory_order_relaxed); }
    void play() { paused_.store(false); }
    void pause() { paused_.store(true); }
    bool is_paused() const { return paused_.load(); }
    void stop() { stopped_.store(true); }
    // 0 once the source has played to its end or the sink was stopped, else 1.
    std::size_t len() const { return stopped_.load() || finished_.load() ? 0 : 1; }
    // Seconds, updated at every step; after a seek it counts on from the seek's target.
    double position() const;
    // The semitones of the last step the audio side played.
    std::int32_t output_pitch() const { return output_pitch_.load(std::memory_order_relaxed); }
    // Waits until the audio side has carried the seek out; false when the source refused.
    bool try_seek(double seconds, std::chrono::milliseconds limit = std::chrono::seconds(2));

    // The audio side: fills `out` with up to one step (step_frames() × channels samples) and
    // returns the frames filled; 0 when there is nothing to play (paused, stopped, ended) or
    // the decoder has fallen behind, which the device hears as a gap.
    std::size_t render_step(std::int16_t* out);

private:
    std::unique_ptr<PitchShiftSource> shifter_;
    RunAheadSource* decoder_;  // owned by the shifter
    StreamFormat format_;
    std::size_t step_frames_;
    std::atomic<float> volume_{1.0f};
    std::atomic<bool> paused_{true};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> finished_{false};
    std::atomic<std::uint64_t> position_frames_{0};
    std::atomic<std::int32_t> output_pitch_{0};
};

}  // namespace orvane::infra::audio::player
