#pragma once
// The recording routes' wire forms, keys in their declared order: RecordingTrack (a take, its
// stored file name shown only as the ".mp3" name offered for downloads) and
// RecordingInputDevice.
#include <nlohmann/json.hpp>

#include "domain/recording/recording_track.hpp"

namespace orvane::host::dto {

// id, serviceDate, name, fullName, duration, inPoint, outPoint, isTrimmed, audioUrl (only when
// the take has one), peaks.
nlohmann::ordered_json recording_track_json(const domain::recording::RecordingTrack& track);

// id, name, channels.
nlohmann::ordered_json recording_input_device_json(const domain::recording::InputDevice& device);

}  // namespace orvane::host::dto
