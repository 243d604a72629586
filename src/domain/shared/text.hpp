#pragma once
#include <string>
#include <string_view>

namespace orvane::domain {

// Trims Unicode White_Space at both ends of UTF-8 text.
std::string_view trim_unicode(std::string_view text);
// Empty or only white space.
bool is_blank(std::string_view text);

// Full Unicode lower-casing (special and contextual mappings included, such as a final sigma);
// invalid UTF-8 sequences become U+FFFD.
std::string unicode_lower(std::string_view text);
// Lower-cases A to Z only.
std::string ascii_lower(std::string_view text);

}  // namespace orvane::domain
