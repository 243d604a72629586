/*
 * Decodes percent-encoded text and query strings, accepting only results that are valid UTF-8.
 * `parse_query` splits the raw text first and decodes each key and value through `percent_decode`.
 * `query_value` builds on that to pick out a single key and refuse a repeat.
 */
#include "host/http/url.hpp"

namespace orvane::host::http {

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length; 0 marks a byte that cannot start one, such as a
        // stray continuation byte.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms, surrogates and values past U+10FFFF. The bytes C0 AF decode to
        // 0x2F, which fits in one byte, so they are refused.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

std::optional<std::string> percent_decode(std::string_view text, bool plus_as_space) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            int h = i + 1 < text.size() ? hex(text[i + 1]) : -1;
            int l = i + 2 < text.size() ? hex(text[i + 2]) : -1;
            // An incomplete or non-hex escape is no error: "%zz" and a trailing "%4" are kept
            // literally.
            if (h >= 0 && l >= 0) {
                out += static_cast<char>(h * 16 + l);
                i += 2;
                continue;
            }
        }
        // Only a literal "+" becomes a space; "%2B" was handled above and stays a plus sign.
        out += (plus_as_space && c == '+') ? ' ' : c;
    }
    // Checked on the finished bytes because one character can span several escapes, as in
    // "%C3%A9".
    if (!valid_utf8(out)) return std::nullopt;
    return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> parse_query(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t pos = 0;
    while (pos <= query.size()) {
        auto amp = query.find('&', pos);
        auto part = query.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
        if (!part.empty()) {
            auto eq = part.find('=');
            // Splitting comes before decoding, so "%26" and "%3D" remain data. "a" gives an empty
            // value, and "a=b=c" gives "b=c" because only the first "=" separates.
            auto k = percent_decode(part.substr(0, eq), true);
            auto v = percent_decode(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1), true);
            if (!k || !v) return std::nullopt;
            out.emplace_back(std::move(*k), std::move(*v));
        }
        if (amp == std::string_view::npos) break;
        pos = amp + 1;
    }
    return out;
}

QueryValue query_value(std::string_view query, std::string_view key) {
    auto pairs = parse_query(query);
    if (!pairs) return {std::nullopt, "Failed to deserialize query string: invalid UTF-8"};
    QueryValue out;
    for (auto& [k, v] : *pairs) {
        if (k != key) continue;
        // Presence is tested, not content, so "a=&a=1" is refused although the first value is
        // empty.
        if (out.value) return {std::nullopt, "Failed to deserialize query string: duplicate field `" + std::string(key) + "`"};
        out.value = std::move(v);
    }
    return out;
}

}  // namespace orvane::host::http
