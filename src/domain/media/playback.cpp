/*
 * Moves the player's state to a newly started track and bounds what commands may ask for: a pitch
 * out of range is refused, while a volume is pulled into range.
 */
#include "domain/media/playback.hpp"

#include <algorithm>
#include <cmath>

namespace orvane::domain::media {

std::string PlaybackState::resolve_track_id(const std::optional<std::string>& requested) const {
    // An empty id counts as no request; the result is itself empty when no track is loaded.
    if (requested && !requested->empty()) return *requested;
    return current_track_id;
}

void PlaybackState::started(const Track& track, const std::optional<std::string>& device_id, double position,
                            double new_volume) {
    if (device_id) selected_output_device_id = *device_id;
    current_track_id = track.id;
    current_track_title = track.title;
    duration = track.duration;
    current_time = position;
    is_playing = true;
    is_paused = false;
    volume = new_volume;
}

std::optional<Pitch> Pitch::make(std::int64_t semitones) {
    if (semitones < kMin || semitones > kMax) return std::nullopt;
    return Pitch(static_cast<std::int32_t>(semitones));
}

Volume Volume::make(double value) {
    // NaN would pass through std::clamp, hence this test; 1.4 becomes 1.0 and -0.2 becomes 0.0.
    if (!std::isfinite(value)) return Volume(1.0);
    return Volume(std::clamp(value, 0.0, 1.0));
}

}  // namespace orvane::domain::media
