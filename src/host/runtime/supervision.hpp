#pragma once
// Whether a supervisor runs the process, one that starts it again after the restart exit status.
#include <optional>
#include <string_view>

namespace orvane::host::runtime {

// True when ORVANE_SUPERVISED, trimmed of white space, is "1", "yes" or "true" in any ASCII case.
// Start-up reads it once.
bool is_supervised();

// The same rule applied to a value of the variable (nullopt when unset).
bool is_supervised_value(std::optional<std::string_view> value);

}  // namespace orvane::host::runtime
