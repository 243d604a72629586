#pragma once
// The start at login on Linux: the systemd user unit "orvane.service", enabled or disabled for
// the next login through "systemctl --user" (never started or stopped now).
#include <memory>
#include <string>

#include "application/host/autostart_switch.hpp"
#include "application/host/command_runner.hpp"

namespace orvane::infra::platform {

inline constexpr const char* kUnitName = "orvane.service";
inline constexpr const char* kSystemctl = "systemctl";
inline constexpr const char* kMechanism = "systemd-user";

class SystemdAutostart final : public app::host::AutostartSwitch {
public:
    explicit SystemdAutostart(std::shared_ptr<app::host::CommandRunner> runner);

    // What "systemctl --user is-enabled" reports, or why it did not answer.
    app::Expected<domain::host::AutostartState, std::string> read_state();

    domain::host::AutostartState state() override;
    app::Expected<domain::host::AutostartState, std::string> set(bool enabled) override;

private:
    std::shared_ptr<app::host::CommandRunner> runner_;
};

// The switch of this platform, built once at start-up.
std::shared_ptr<app::host::AutostartSwitch> autostart();

}  // namespace orvane::infra::platform
