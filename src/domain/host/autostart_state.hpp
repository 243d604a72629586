#pragma once
#include <optional>
#include <string>

namespace orvane::domain::host {

// What the autostart switch reports about the server's start at login.
struct AutostartState {
    bool enabled = false;    // the unit is enabled
    bool supported = false;  // the mechanism answered
    std::optional<std::string> mechanism;  // "systemd-user" here; absent when reading failed
};

}  // namespace orvane::domain::host
