/*
 * Writes a recorded take and an audio input device as JSON objects, where the order of the
 * assignments is the order of the keys sent.
 */
#include "host/dto/recording.hpp"

#include "domain/recording/naming.hpp"

namespace orvane::host::dto {

nlohmann::ordered_json recording_track_json(const domain::recording::RecordingTrack& track) {
    // Starts as null and becomes an object with the first key assigned.
    nlohmann::ordered_json j;
    j["id"] = track.id;
    j["serviceDate"] = track.service_date;
    j["name"] = track.name;
    j["fullName"] = domain::recording::offered_mp3_name(track.full_name);
    j["duration"] = track.duration;
    j["inPoint"] = track.in_point;
    j["outPoint"] = track.out_point;
    j["isTrimmed"] = track.is_trimmed;
    // A take without an address gets no key at all, not a null.
    if (track.audio_url) j["audioUrl"] = *track.audio_url;
    j["peaks"] = track.peaks;
    return j;
}

nlohmann::ordered_json recording_input_device_json(const domain::recording::InputDevice& device) {
    nlohmann::ordered_json j;
    j["id"] = device.id;
    j["name"] = device.name;
    j["channels"] = device.channels;
    return j;
}

}  // namespace orvane::host::dto
