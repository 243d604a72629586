#pragma once
// Runs an external program and collects what it printed. A port, so the autostart switch can be
// tested with a stand-in.
#include <cstdint>
#include <string>
#include <vector>

#include "application/shared/expected.hpp"

namespace orvane::app::host {

struct CommandOutput {
    std::string stdout_text;  // UTF-8, invalid sequences replaced by U+FFFD
    std::string stderr_text;
    std::int32_t code = 0;    // exit status, -1 when a signal ended the process
};

struct CommandError {
    enum class Kind {
        NotStarted,  // the program could not be started (missing, not executable, ...)
        TimedOut,    // it did not end within the time limit and was killed
    };
    Kind kind;
    std::string message;  // the operating system's text, or the time limit's
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual Expected<CommandOutput, CommandError> run(const std::string& program,
                                                      const std::vector<std::string>& args) = 0;
};

}  // namespace orvane::app::host
