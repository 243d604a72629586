/*
 * Converts track overrides to and from JSON, singly and as the whole map keyed by track. Reading
 * is strict about types but lenient about absence: each field goes through a helper that accepts a
 * missing or null key and refuses a wrong type. One refused field fails its entry, and one failed
 * entry fails the map.
 */
#include "infrastructure/storage/track_override.hpp"

#include <cmath>

namespace orvane::infra::storage {

namespace {

using Json = nlohmann::ordered_json;

// Points into `object`, so the result is valid only while that object lives unchanged.
const Json* present(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

bool read_text(const Json& object, const char* key, std::optional<std::string>& out) {
    const Json* v = present(object, key);
    if (!v) return true;
    if (!v->is_string()) return false;
    out = v->get<std::string>();
    return true;
}

bool read_number(const Json& object, const char* key, std::optional<double>& out) {
    const Json* v = present(object, key);
    if (!v) return true;
    // Integers count as numbers too: 180 is read as 180.0.
    if (!v->is_number()) return false;
    out = v->get<double>();
    return true;
}

}  // namespace

Json track_override_to_json(const TrackOverride& entry) {
    Json out = Json::object();
    if (entry.title) out["title"] = *entry.title;
    if (entry.artist) out["artist"] = *entry.artist;
    if (entry.category) out["category"] = *entry.category;
    // JSON has no infinity or NaN. The null written instead reads back as an absent duration, so
    // {"duration": null} loads as an empty override.
    if (entry.duration) out["duration"] = std::isfinite(*entry.duration) ? Json(*entry.duration) : Json(nullptr);
    if (entry.linked_song_id) out["linkedSongId"] = *entry.linked_song_id;
    return out;
}

std::optional<TrackOverride> track_override_from_json(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    TrackOverride entry;
    bool ok = read_text(value, "title", entry.title) && read_text(value, "artist", entry.artist) &&
              read_text(value, "category", entry.category) && read_number(value, "duration", entry.duration) &&
              read_text(value, "linkedSongId", entry.linked_song_id);
    if (!ok) return std::nullopt;
    return entry;
}

Json track_overrides_to_json(const TrackOverrides& map) {
    Json out = Json::object();
    for (const auto& [key, entry] : map) out[key] = track_override_to_json(entry);
    return out;
}

std::optional<TrackOverrides> track_overrides_from_json(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    TrackOverrides map;
    for (const auto& [key, item] : value.items()) {
        auto entry = track_override_from_json(item);
        // Returning a partial map would let the next save drop the refused entries silently, as
        // the whole map is rewritten.
        if (!entry) return std::nullopt;
        map[key] = std::move(*entry);
    }
    return map;
}

}  // namespace orvane::infra::storage
