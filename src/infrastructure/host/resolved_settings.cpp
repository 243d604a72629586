/*
 * Builds the host settings from the configuration, then lets the storage code settle the two media
 * folders against the data directory.
 */
#include "infrastructure/host/resolved_settings.hpp"

#include "infrastructure/storage/data_dirs.hpp"

namespace orvane::infra::host {

domain::host::HostSettings resolved_settings(const domain::host::ServerConfig& config,
                                             const std::filesystem::path& data_dir) {
    auto settings = domain::host::settings_from_config(config);
    // Takes both folder fields of `settings` to fill them in, so it has to run before the return.
    storage::resolve_default_media_dirs(data_dir, settings.audio_directory, settings.recordings_directory);
    return settings;
}

}  // namespace orvane::infra::host
