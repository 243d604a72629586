#pragma once
// "settings.json" as JSON: all seven keys in their declared order when written; when read, a
// missing key takes its default and any key of the wrong type (null included) makes the whole
// object unreadable.
#include <nlohmann/json.hpp>
#include <optional>

#include "domain/host/server_config.hpp"

namespace orvane::infra::storage {

nlohmann::ordered_json server_config_to_json(const domain::host::ServerConfig& config);
std::optional<domain::host::ServerConfig> server_config_from_json(const nlohmann::ordered_json& value);

}  // namespace orvane::infra::storage
