#pragma once
#include <string>
#include <string_view>

namespace orvane::domain {

// Trims Unicode White_Space at both ends of UTF-8 text.
std::string_view trim_unicode(std::string_view text);
// Empty or only white space.
bool is_blank(std::string_view text);

}  // namespace orvane::domain
