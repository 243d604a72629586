#pragma once
// Text that arrives in a declared character set, turned into UTF-8.
#include <string>
#include <string_view>

namespace orvane::domain {

// Decodes `bytes` from the character set named by `charset` (an IANA or common alias, matched
// as ICU matches names). An empty name, or one that names no known character set, reads the
// bytes as UTF-8. Every malformed or unmappable byte sequence becomes U+FFFD, so the result is
// always valid UTF-8.
std::string decode_to_utf8(std::string_view bytes, std::string_view charset);

}  // namespace orvane::domain
