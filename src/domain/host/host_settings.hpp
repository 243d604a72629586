#pragma once
// The settings an operator sets once for the hall's computer, and the partial change a settings
// update carries.
#include <optional>
#include <string>
#include <string_view>

#include "domain/host/server_config.hpp"

namespace orvane::domain::host {

// Used whenever the registry setting is blank.
inline constexpr std::string_view kBuiltInRegistryUrl = "https://modules.orvane.app/extra.registry.json";

inline constexpr std::string_view kSongLinesFull = "full";
inline constexpr std::string_view kSongLinesTwoLines = "two-lines";

// One optional text per setting; an absent one leaves the setting as it is.
struct SettingsPatch {
    std::optional<std::string> audio_directory;
    std::optional<std::string> recordings_directory;
    std::optional<std::string> default_theme;
    std::optional<std::string> output_resolution;
    std::optional<std::string> bible_registry_url;
    std::optional<std::string> song_lines_mode;
};

struct HostSettings {
    std::string audio_directory;       // blank: "audio" in the data directory
    std::string recordings_directory;  // blank: "recordings" in the data directory
    std::string default_theme = "dark";               // for the clients; never interpreted here
    std::string output_resolution = "1920x1080";      // for the clients; never interpreted here
    std::string bible_registry_url;                   // blank: the built-in registry
    std::string song_lines_mode = std::string(kSongLinesTwoLines);  // as stored, maybe not normalised

    // The registry setting trimmed, or the built-in address when nothing is left.
    std::string registry_url() const;
    // The stored song lines mode as it takes effect: "full" or "two-lines".
    std::string effective_song_lines_mode() const;

    // Each text the patch carries replaces the stored one verbatim, except the song lines mode,
    // which is stored normalised.
    void apply(const SettingsPatch& patch);

    bool operator==(const HostSettings&) const = default;
};

// "full" when the text, trimmed, is "full" in any ASCII case; "two-lines" for anything else.
std::string normalise_song_lines_mode(std::string_view text);

// The six texts in and out of "settings.json"; the approval rule belongs to access and is only
// carried through the file.
HostSettings settings_from_config(const ServerConfig& config);
ServerConfig config_from_settings(const HostSettings& settings, bool require_approval);

}  // namespace orvane::domain::host
