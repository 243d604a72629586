#pragma once
#include <string>

#include "application/shared/expected.hpp"
#include "domain/host/autostart_state.hpp"

namespace orvane::app::host {

// Switches the server's start at login on or off. Keeps no state: every call asks the platform.
class AutostartSwitch {
public:
    virtual ~AutostartSwitch() = default;
    // Never fails: a platform that does not answer reads as not supported.
    virtual domain::host::AutostartState state() = 0;
    // The state the platform reports after the change, or the reason the change failed.
    virtual Expected<domain::host::AutostartState, std::string> set(bool enabled) = 0;
};

}  // namespace orvane::app::host
