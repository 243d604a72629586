#pragma once
// Texts that clients choose (device names) go into log records escaped, so that a name cannot
// forge log lines or drive the terminal.
#include <string>
#include <string_view>

namespace orvane::domain::access {

// Backslash, C0 and C1 control characters, DEL and the Unicode line and paragraph separators
// become escapes (\\, \n, \r, \t, \u{1b}); bytes that are not UTF-8 become \xNN.
std::string escape_for_log(std::string_view text);

}  // namespace orvane::domain::access
