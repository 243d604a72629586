/*
 * Turns player state, tracks, output devices and render jobs into JSON for answers and messages.
 * Except for the device, each has one template that lists its keys, and thin wrappers pick
 * ordered_json or json as the result type. The two message builders put the json form beside a
 * type.
 */
#include "host/dto/media.hpp"

namespace orvane::host::dto {

namespace {

// One list of keys for both forms: an ordered_json keeps it, a json sorts it.
template <class J>
J state_form(const domain::media::PlaybackState& s) {
    // In the ordered form the sequence of these assignments is the key order on the wire, so
    // moving a line changes the answer.
    J j = J::object();
    j["isPlaying"] = s.is_playing;
    j["isPaused"] = s.is_paused;
    j["currentTrackId"] = s.current_track_id;
    j["currentTrackTitle"] = s.current_track_title;
    j["currentTime"] = s.current_time;
    j["duration"] = s.duration;
    j["pitch"] = s.pitch;
    j["volume"] = s.volume;
    j["isMuted"] = s.is_muted;
    j["selectedOutputDeviceId"] = s.selected_output_device_id;
    return j;
}

template <class J>
J track_form(const domain::media::Track& t) {
    J j = J::object();
    j["id"] = t.id;
    j["title"] = t.title;
    j["artist"] = t.artist;
    j["category"] = t.category;
    j["fileName"] = t.file_name;
    j["fileSize"] = t.file_size;
    j["duration"] = t.duration;
    j["pitchSemi"] = t.pitch_semi;
    // Left out when the track has no linked song, not sent as null.
    if (t.linked_song_id) j["linkedSongId"] = *t.linked_song_id;
    j["url"] = track_url(t.file_name);
    return j;
}

template <class J>
J render_job_form(const domain::media::RenderJob& job) {
    J j = J::object();
    j["id"] = job.id;
    j["sourceTrackId"] = job.source_track_id;
    j["semitones"] = job.semitones;
    j["totalSemitones"] = job.total_semitones;
    j["title"] = job.title;
    j["state"] = std::string(domain::media::wire_text(job.state.kind));
    // Assigned between state and percent because ordered_json keeps insertion order: a failed job
    // reads state, error, percent there, while json sorts error ahead of all the other keys.
    if (job.state.kind == domain::media::RenderState::Kind::Failed) j["error"] = job.state.failure;
    j["percent"] = job.percent;
    return j;
}

}  // namespace

std::string track_url(const std::string& file_name) { return "/api/v1/player/fs/stream?path=" + file_name; }

nlohmann::ordered_json player_state_json(const domain::media::PlaybackState& state) {
    return state_form<nlohmann::ordered_json>(state);
}
nlohmann::json player_state_value(const domain::media::PlaybackState& state) {
    return state_form<nlohmann::json>(state);
}

nlohmann::ordered_json player_track_json(const domain::media::Track& track) {
    return track_form<nlohmann::ordered_json>(track);
}
nlohmann::json player_track_value(const domain::media::Track& track) { return track_form<nlohmann::json>(track); }

nlohmann::ordered_json audio_device_json(const app::media::OutputDevice& device) {
    // Devices have only the declared-order form, so the keys are set directly with no template.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = device.id;
    j["name"] = device.name;
    j["isDefault"] = device.is_default;
    return j;
}

nlohmann::ordered_json player_render_job_json(const domain::media::RenderJob& job) {
    return render_job_form<nlohmann::ordered_json>(job);
}
nlohmann::json player_render_job_value(const domain::media::RenderJob& job) {
    return render_job_form<nlohmann::json>(job);
}

nlohmann::json player_render_state_message(const domain::media::RenderJob& job) {
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, not
    // an array.
    return {{"job", player_render_job_value(job)}, {"type", "PLAYER_RENDER_STATE"}};
}

nlohmann::json player_state_message(const domain::media::PlaybackState& state) {
    return {{"state", player_state_value(state)}, {"type", "PLAYER_STATE"}};
}

}  // namespace orvane::host::dto
