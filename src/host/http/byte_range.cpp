/*
 * Turns a Range header and a file size into inclusive positions inside the file, cutting the text
 * at its dashes and reading both numbers through one overflow-checked parser.
 */
#include "host/http/byte_range.hpp"

#include "domain/shared/text.hpp"

namespace orvane::host::http {

namespace {

// A decimal unsigned 64-bit number with an optional leading "+".
std::optional<std::uint64_t> parse_u64(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently:
        // 1844674407370955161 may still take the digit 5 but not 6.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<ByteRange> parse_byte_range(std::string_view header, std::uint64_t size) {
    constexpr std::string_view kUnit = "bytes=";
    if (size == 0 || !header.starts_with(kUnit)) return std::nullopt;
    auto rest = header.substr(kUnit.size());
    auto dash = rest.find('-');
    // A suffix form such as "bytes=-500" leaves the start empty and so gives none.
    auto start = parse_u64(domain::trim_unicode(rest.substr(0, dash)));
    if (!start) return std::nullopt;
    std::uint64_t end = size - 1;
    if (dash != std::string_view::npos) {
        auto tail = rest.substr(dash + 1);
        if (auto parsed = parse_u64(domain::trim_unicode(tail.substr(0, tail.find('-'))))) end = *parsed;
    }
    if (*start >= size || end < *start) return std::nullopt;
    // With 1000 bytes, "bytes=900-5000" becomes 900 to 999.
    if (end > size - 1) end = size - 1;
    return ByteRange{*start, end};
}

}  // namespace orvane::host::http
