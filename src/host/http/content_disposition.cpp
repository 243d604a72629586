/*
 * Builds the header value in two steps: the name is first made fit for a quoted string or swapped
 * for the fallback, and only a name that stays may gain the percent-encoded form.
 */
#include "host/http/content_disposition.hpp"

#include <algorithm>

namespace orvane::host::http {

namespace {

bool has_control(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return (c < 32 && c != '\t') || c == 127;
    });
}

bool has_non_ascii(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; });
}

// RFC 8187 value characters: letters, digits and "!#$&+-.^_`|~"; everything else as %XX.
std::string ext_value(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // Plain char may be signed, and a negative value would index outside the hex table below.
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string_view("!#$&+-.^_`|~").find(ch) != std::string_view::npos;
        if (plain) {
            out += ch;
        } else {
            out += '%';
            // High half first: byte 0xC3 gives 12 and 3, so "%C3".
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace

std::string attachment_disposition(std::string_view name, std::string_view fallback) {
    std::string clean(name);
    std::replace(clean.begin(), clean.end(), '"', '_');
    // The fallback goes in as given, so callers must pass one without quotes or control
    // characters.
    if (has_control(clean)) return "attachment; filename=\"" + std::string(fallback) + "\"";
    std::string value = "attachment; filename=\"" + clean + "\"";
    if (has_non_ascii(clean)) value += "; filename*=UTF-8''" + ext_value(clean);
    return value;
}

}  // namespace orvane::host::http
