#pragma once

namespace orvane::app::host {

// Failures of the host service.
enum class HostError {
    AdminRequired,  // a caller other than an admin changes a directory setting
    ForbiddenPath,  // a browsed path climbs with ".."
};

}  // namespace orvane::app::host
