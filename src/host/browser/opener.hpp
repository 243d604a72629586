#pragma once
// Opens the operator page in the desktop's default browser, off the runtime, never delaying or
// failing start-up. ORVANE_OPEN_BROWSER set to "0", "no" or "false" switches it off.
#include <string>
#include <string_view>
#include <vector>

namespace orvane::host::browser {

struct OpenCommand {
    std::string program;
    std::vector<std::string> args;
};

bool is_disabled();
OpenCommand open_command(std::string_view os, std::string_view url);
// Returns at once; a short-lived thread opens the address 300 ms later.
void open_when_ready(std::string url);
void open(const std::string& url);

}  // namespace orvane::host::browser
