#pragma once
// The single byte range of a "Range" request header, as the file answers read it. Pure, so
// the rule can be driven without a server.
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::host::http {

struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // inclusive
    bool operator==(const ByteRange&) const = default;
};

// "bytes=" (exact case), a decimal start, "-", and an optional end; the end is bounded to the
// last byte and a missing or unreadable end means the last byte. Pieces after a second "-" are
// ignored. None for every other text, an unreadable start, a start at or past `size`, an end
// before the start, and an empty file: the whole file is sent then.
std::optional<ByteRange> parse_byte_range(std::string_view header, std::uint64_t size);

}  // namespace orvane::host::http
