/*
 * Translates the server settings between the ServerConfig struct and an ordered JSON object, one
 * key per field. Reading starts from a default-constructed struct and lets each present key
 * overwrite its field, so the defaults live in ServerConfig and not here. A new setting needs a
 * line in both directions.
 */
#include "infrastructure/storage/server_config_json.hpp"

namespace orvane::infra::storage {

using domain::host::ServerConfig;

namespace {

// A present key must hold exactly this type; false makes the whole file unreadable.
bool read_text(const nlohmann::ordered_json& object, const char* key, std::string& out) {
    auto it = object.find(key);
    // A missing key is a success that leaves `out` alone, so the field keeps its default.
    if (it == object.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// The number 1 or the text "true" is refused here, since neither is a JSON boolean.
bool read_flag(const nlohmann::ordered_json& object, const char* key, bool& out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

}  // namespace

nlohmann::ordered_json server_config_to_json(const ServerConfig& config) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["audioDirectory"] = config.audio_directory;
    out["recordingsDirectory"] = config.recordings_directory;
    out["defaultTheme"] = config.default_theme;
    out["outputResolution"] = config.output_resolution;
    out["bibleRegistryUrl"] = config.bible_registry_url;
    out["songLinesMode"] = config.song_lines_mode;
    out["requireApproval"] = config.require_approval;
    return out;
}

std::optional<ServerConfig> server_config_from_json(const nlohmann::ordered_json& value) {
    if (!value.is_object()) return std::nullopt;
    ServerConfig config;
    // The chain stops at the first wrong type; fields filled before it do not matter, because the
    // whole local config is then dropped.
    bool ok = read_text(value, "audioDirectory", config.audio_directory) &&
              read_text(value, "recordingsDirectory", config.recordings_directory) &&
              read_text(value, "defaultTheme", config.default_theme) &&
              read_text(value, "outputResolution", config.output_resolution) &&
              read_text(value, "bibleRegistryUrl", config.bible_registry_url) &&
              read_text(value, "songLinesMode", config.song_lines_mode) &&
              read_flag(value, "requireApproval", config.require_approval);
    if (!ok) return std::nullopt;
    return config;
}

}  // namespace orvane::infra::storage
