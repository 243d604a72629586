#pragma once
// The content of "settings.json": the host settings plus the pairing rule they carry for access.
#include <string>

namespace orvane::domain::host {

struct ServerConfig {
    std::string audio_directory;
    std::string recordings_directory;
    std::string default_theme = "dark";
    std::string output_resolution = "1920x1080";
    std::string bible_registry_url;
    std::string song_lines_mode = "two-lines";
    bool require_approval = false;

    bool operator==(const ServerConfig&) const = default;
};

}  // namespace orvane::domain::host
