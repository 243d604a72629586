#pragma once
// Starts programs directly (no shell), found on the search path, with the environment inherited
// and standard input on /dev/null, and collects both outputs in full.
#include <chrono>

#include "application/host/command_runner.hpp"

namespace orvane::infra::platform {

// A hung command (a user manager that never answers) must not hold a request forever.
inline constexpr std::chrono::milliseconds kCommandTimeLimit{10'000};

class SystemRunner final : public app::host::CommandRunner {
public:
    explicit SystemRunner(std::chrono::milliseconds time_limit = kCommandTimeLimit);

    // On expiry of the time limit the program and everything it started are killed and the
    // run fails with CommandError::Kind::TimedOut.
    app::Expected<app::host::CommandOutput, app::host::CommandError> run(
        const std::string& program, const std::vector<std::string>& args) override;

private:
    std::chrono::milliseconds time_limit_;
};

}  // namespace orvane::infra::platform
