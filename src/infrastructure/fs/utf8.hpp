#pragma once
// UTF-8 checks for text that comes from the operating system (environment, file names, files).
// Turning such bytes into text lossily is domain::host::lossy_utf8.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane::infra::fs {

bool is_valid_utf8(std::string_view text);

// The code points of valid UTF-8 text; none when the text is not valid UTF-8.
std::optional<std::vector<std::uint32_t>> code_points(std::string_view text);

}  // namespace orvane::infra::fs
