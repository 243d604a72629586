/*
 * Applies partial changes to the host settings and converts them to and from the record kept in
 * the settings file. The song lines mode is normalised when a patch is applied and again when it
 * is read, since a text loaded from the file is copied as it stands. The registry address is
 * stored as given, and its fallback is worked out at each read.
 */
#include "domain/host/host_settings.hpp"

#include "domain/shared/text.hpp"

namespace orvane::domain::host {

namespace {

bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, so the bytes of non-ASCII characters must match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void replace_if_given(std::string& field, const std::optional<std::string>& value) {
    if (value) field = *value;
}

}  // namespace

std::string normalise_song_lines_mode(std::string_view text) {
    return std::string(equals_ascii_ignoring_case(trim_unicode(text), kSongLinesFull) ? kSongLinesFull
                                                                                       : kSongLinesTwoLines);
}

std::string HostSettings::registry_url() const {
    auto trimmed = trim_unicode(bible_registry_url);
    return std::string(trimmed.empty() ? kBuiltInRegistryUrl : trimmed);
}

std::string HostSettings::effective_song_lines_mode() const { return normalise_song_lines_mode(song_lines_mode); }

void HostSettings::apply(const SettingsPatch& patch) {
    replace_if_given(audio_directory, patch.audio_directory);
    replace_if_given(recordings_directory, patch.recordings_directory);
    replace_if_given(default_theme, patch.default_theme);
    replace_if_given(output_resolution, patch.output_resolution);
    replace_if_given(bible_registry_url, patch.bible_registry_url);
    // " Full " is stored as "full" and "three" as "two-lines".
    if (patch.song_lines_mode) song_lines_mode = normalise_song_lines_mode(*patch.song_lines_mode);
}

HostSettings settings_from_config(const ServerConfig& config) {
    // The initialisers go by position and all six are strings, so a swapped pair would still
    // compile; keep them in the member order of the struct.
    return HostSettings{config.audio_directory,   config.recordings_directory, config.default_theme,
                        config.output_resolution, config.bible_registry_url,   config.song_lines_mode};
}

// The settings have no approval field, so the caller must pass the current value or the file would
// lose it.
ServerConfig config_from_settings(const HostSettings& settings, bool require_approval) {
    return ServerConfig{settings.audio_directory,   settings.recordings_directory, settings.default_theme,
                        settings.output_resolution, settings.bible_registry_url,   settings.song_lines_mode,
                        require_approval};
}

}  // namespace orvane::domain::host
