/*
 * Turns arbitrary bytes into text that stays on one log line. The loop decodes one UTF-8 sequence
 * at a time from the front of the text, writes it either unchanged or as an escape, and removes
 * what it consumed.
 */
#include "domain/access/log_text.hpp"

#include <cstdint>
#include <cstdio>

namespace orvane::domain::access {

namespace {
// Length of the UTF-8 sequence at the start of s and its code point; 0 when it is not one.
std::size_t utf8_sequence(std::string_view s, std::uint32_t& cp) {
    // Reads the first byte unchecked, so s must not be empty; the caller's loop condition ensures
    // that.
    auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || s.size() < n) return 0;
    cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t i = 1; i < n; ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by n. It rejects overlong forms: C0 80
    // decodes to 0, below the 0x80 that two bytes require.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool needs_escape(std::uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}
}  // namespace

std::string escape_for_log(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char buf[16];
    while (!text.empty()) {
        std::uint32_t cp = 0;
        auto n = utf8_sequence(text, cp);
        if (n == 0) {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[0]));
            out += buf;
            // Only one byte is dropped, so a valid character right after a broken lead byte is
            // still read whole.
            text.remove_prefix(1);
            continue;
        }
        // Doubling the backslash keeps a typed "\n" distinct from an escaped line break.
        if (cp == '\\') {
            out += "\\\\";
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (needs_escape(cp)) {
            std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
            out += buf;
        } else {
            out.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    return out;
}

}  // namespace orvane::domain::access
