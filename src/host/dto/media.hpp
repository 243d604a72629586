#pragma once
// The player's wire forms: PlayerState, PlayerTrack, AudioDevice and PlayerRenderJob. HTTP answers keep the
// declared key order (OrderedJson); messages and answers built as maps sort them (Json).
#include <string>

#include <nlohmann/json.hpp>

#include "application/media/model.hpp"
#include "domain/media/playback.hpp"
#include "domain/media/render.hpp"

namespace orvane::host::dto {

// The address a track streams from: the file name exactly as stored, not percent-encoded.
std::string track_url(const std::string& file_name);

nlohmann::ordered_json player_state_json(const domain::media::PlaybackState& state);
nlohmann::json player_state_value(const domain::media::PlaybackState& state);

nlohmann::ordered_json player_track_json(const domain::media::Track& track);
nlohmann::json player_track_value(const domain::media::Track& track);

nlohmann::ordered_json audio_device_json(const app::media::OutputDevice& device);

// PlayerRenderJob: "error" only for a failed job.
nlohmann::ordered_json player_render_job_json(const domain::media::RenderJob& job);
nlohmann::json player_render_job_value(const domain::media::RenderJob& job);

// {"job": the sorted PlayerRenderJob, "type": "PLAYER_RENDER_STATE"}
nlohmann::json player_render_state_message(const domain::media::RenderJob& job);

// {"state": the sorted PlayerState, "type": "PLAYER_STATE"}
nlohmann::json player_state_message(const domain::media::PlaybackState& state);

}  // namespace orvane::host::dto
