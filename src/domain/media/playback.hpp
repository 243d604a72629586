#pragma once
// What the player is doing, as every screen shows it, and the transposition and volume rules
// that commands are checked with.
#include <cstdint>
#include <optional>
#include <string>

#include "domain/media/track.hpp"

namespace orvane::domain::media {

// The output the player starts on; devices are numbered "soundcard-output-" and their place.
inline constexpr const char* kFirstOutputDevice = "soundcard-output-1";

// (is_playing, is_paused) is stopped (false, false), playing (true, false) or paused
// (false, true); both true never occurs.
struct PlaybackState {
    bool is_playing = false;
    bool is_paused = false;
    std::string current_track_id;  // empty when none is loaded
    std::string current_track_title;
    double current_time = 0.0;  // seconds
    double duration = 0.0;      // seconds
    std::int32_t pitch = 0;     // semitones
    double volume = 0.9;
    bool is_muted = false;  // no command changes it
    std::string selected_output_device_id = kFirstOutputDevice;

    static PlaybackState initial() { return {}; }

    void select_device(std::string id) { selected_output_device_id = std::move(id); }
    // The requested id when given and not empty, else the loaded track's id.
    std::string resolve_track_id(const std::optional<std::string>& requested) const;
    // The track is loaded and playing from `position`; pitch and mute stay.
    void started(const Track& track, const std::optional<std::string>& device_id, double position, double volume);

    bool operator==(const PlaybackState&) const = default;
};

// A transposition in whole semitones that commands may ask for: -6 to +6.
class Pitch {
public:
    static constexpr std::int32_t kMin = -6;
    static constexpr std::int32_t kMax = 6;
    // Takes the value at full width, so a number beyond 32 bits is refused, never narrowed.
    static std::optional<Pitch> make(std::int64_t semitones);
    std::int32_t semitones() const { return semitones_; }

private:
    explicit Pitch(std::int32_t s) : semitones_(s) {}
    std::int32_t semitones_;
};

// An output volume: 1.0 for a value that is not finite, else clamped to 0.0 to 1.0.
class Volume {
public:
    static Volume make(double value);
    double value() const { return value_; }

private:
    explicit Volume(double v) : value_(v) {}
    double value_;
};

}  // namespace orvane::domain::media
