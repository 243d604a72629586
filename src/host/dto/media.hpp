#pragma once
// The player's wire forms: PlayerState, PlayerTrack and AudioDevice. HTTP answers keep the
// declared key order (OrderedJson); messages and answers built as maps sort them (Json).
#include <string>

#include <nlohmann/json.hpp>

#include "application/media/model.hpp"
#include "domain/media/playback.hpp"

namespace orvane::host::dto {

// The address a track streams from: the file name exactly as stored, not percent-encoded.
std::string track_url(const std::string& file_name);

nlohmann::ordered_json player_state_json(const domain::media::PlaybackState& state);
nlohmann::json player_state_value(const domain::media::PlaybackState& state);

nlohmann::ordered_json player_track_json(const domain::media::Track& track);
nlohmann::json player_track_value(const domain::media::Track& track);

nlohmann::ordered_json audio_device_json(const app::media::OutputDevice& device);

// {"state": the sorted PlayerState, "type": "PLAYER_STATE"}
nlohmann::json player_state_message(const domain::media::PlaybackState& state);

}  // namespace orvane::host::dto
