#pragma once
// "tracks.json": the media player's stored edits of tracks, keyed by the track's file name.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvane::infra::storage {

struct TrackOverride {
    std::optional<std::string> title{};
    std::optional<std::string> artist{};
    std::optional<std::string> category{};
    std::optional<double> duration{};  // seconds
    std::optional<std::string> linked_song_id{};

    // No field present: storing it removes the entry instead.
    bool empty() const { return !title && !artist && !category && !duration && !linked_song_id; }
    bool operator==(const TrackOverride&) const = default;
};

using TrackOverrides = std::map<std::string, TrackOverride>;

// Present fields only, in declared order; a duration that is not finite is written as null.
nlohmann::ordered_json track_override_to_json(const TrackOverride& entry);
// Missing or null keys are absent, unknown keys ignored; a wrong type makes it unreadable.
std::optional<TrackOverride> track_override_from_json(const nlohmann::ordered_json& value);

nlohmann::ordered_json track_overrides_to_json(const TrackOverrides& map);
std::optional<TrackOverrides> track_overrides_from_json(const nlohmann::ordered_json& value);

}  // namespace orvane::infra::storage
