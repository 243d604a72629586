#pragma once
// The host settings a configuration gives on this computer.
#include <filesystem>

#include "domain/host/host_settings.hpp"

namespace orvane::infra::host {

// The configuration's six texts, a blank (or drive-letter) audio or recordings folder filled
// with the full path of its default folder in the data directory, which is created when missing.
// Start-up applies it to the loaded "settings.json", the test reset to the defaults.
domain::host::HostSettings resolved_settings(const domain::host::ServerConfig& config,
                                             const std::filesystem::path& data_dir);

}  // namespace orvane::infra::host
