#include "infrastructure/fs/utf8.hpp"

namespace orvane::infra::fs {

namespace {

// Decodes one code point at the start of `s`. Returns the number of bytes consumed (at least 1),
// with `ok` false when they are not a well-formed sequence. The limits on the second byte
// exclude overlongs, surrogates and values past U+10FFFF.
std::size_t decode(std::string_view s, std::uint32_t& cp, bool& ok) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(0);
    ok = false;
    if (b0 < 0x80) {
        cp = b0;
        ok = true;
        return 1;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 1;
    }
    for (std::size_t i = 1; i < len; ++i) {
        if (i >= s.size()) return i;
        unsigned char b = byte(i);
        unsigned char min = i == 1 ? lo : 0x80, max = i == 1 ? hi : 0xBF;
        if (b < min || b > max) return i;
        cp = (cp << 6) | (b & 0x3F);
    }
    ok = true;
    return len;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    // Checked for every text read from a collection file, so it collects nothing.
    while (!text.empty()) {
        if (static_cast<unsigned char>(text[0]) < 0x80) {
            text.remove_prefix(1);
            continue;
        }
        std::uint32_t cp;
        bool ok;
        std::size_t n = decode(text, cp, ok);
        if (!ok) return false;
        text.remove_prefix(n);
    }
    return true;
}

std::optional<std::vector<std::uint32_t>> code_points(std::string_view text) {
    std::vector<std::uint32_t> out;
    while (!text.empty()) {
        std::uint32_t cp;
        bool ok;
        std::size_t n = decode(text, cp, ok);
        if (!ok) return std::nullopt;
        out.push_back(cp);
        text.remove_prefix(n);
    }
    return out;
}

}  // namespace orvane::infra::fs
