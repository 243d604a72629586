#include "domain/shared/text.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace orvane::domain {

namespace {
bool is_white_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// Length in bytes of the white-space code point at the start of s, or 0.
std::size_t white_at_front(std::string_view s) {
    if (s.empty()) return 0;
    auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return is_white_space(b0) ? 1 : 0;
    std::size_t n = (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : 0;
    if (n == 0 || s.size() < n) return 0;
    std::uint32_t cp = n == 2 ? (b0 & 0x1F) : (b0 & 0x0F);
    for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return is_white_space(cp) ? n : 0;
}

std::size_t white_at_back(std::string_view s) {
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        auto start = static_cast<unsigned char>(s[s.size() - n]);
        if ((start & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        return white_at_front(s.substr(s.size() - n)) == n ? n : 0;
    }
    return 0;
}
}  // namespace

std::string_view trim_unicode(std::string_view text) {
    while (auto n = white_at_front(text)) text.remove_prefix(n);
    while (auto n = white_at_back(text)) text.remove_suffix(n);
    return text;
}

bool is_blank(std::string_view text) { return trim_unicode(text).empty(); }

std::string unicode_lower(std::string_view text) {
    auto s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::string out;
    s.toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

}  // namespace orvane::domain
