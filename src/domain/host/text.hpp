#pragma once
#include <string>
#include <string_view>

namespace orvane::domain::host {

// Bytes from the platform (file names, paths, command output) as UTF-8 text, each invalid
// sequence (its longest ill-formed prefix, as browsers and most decoders do it) replaced by
// U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace orvane::domain::host
