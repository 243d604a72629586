/*
 * Builds and cleans the file names of takes. recording_file_name does the main work: it settles
 * the date, sanitises the name, cuts it to the room left and joins the parts. The current time
 * comes in as an argument, so equal inputs give equal names, and nothing here looks at the disk;
 * numbering a name already taken is left to the caller. The UTF-8 decoder at the top serves both
 * the sanitiser and the check on a trimmed file's stem.
 */
#include "domain/recording/naming.hpp"

#include <cstdio>

#include "domain/shared/text.hpp"

namespace orvane::domain::recording {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool refused_ascii(unsigned char c) {
    switch (c) {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|': return true;
        default: return c < 0x20 || c == 0x7F;
    }
}

// Length of the valid UTF-8 sequence at `i`, or 0 when the bytes there are not one.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::uint32_t& cp) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len;
    // The smallest code point that needs this many bytes. It exposes overlong forms: C0 AF decodes
    // to 0x2F, a "/", but lies below 0x80 and is refused.
    std::uint32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Comes before the continuation bytes are read, so a sequence cut off by the end of the text
    // is not read past it.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses overlong forms, values past the end of Unicode and surrogates. `cp` has been written
    // by then, so callers may use it only when the length is not 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool valid_utf8(std::string_view s) {
    std::uint32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        auto n = utf8_sequence(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace

std::string utc_date(std::uint64_t now_ms) {
    // Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
    std::int64_t z = static_cast<std::int64_t>(now_ms / 86'400'000ULL) + 719468;
    // An era is 400 years, 146097 days. `z` is never negative here, so plain division rounds the
    // right way.
    std::int64_t era = z / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Years are counted from March, which puts the leap day last; `mp` 0 is March and 10 is
    // January. For time 0, `doy` is 306, `mp` 10 and the day 1.
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year that began in March, so they belong to the next calendar
    // year: time 0 has 1969 up to here and becomes 1970.
    if (m <= 2) ++y;
    char out[32];
    std::snprintf(out, sizeof out, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                  static_cast<long long>(d));
    return out;
}

std::string sanitize_service_date(std::string_view text, std::uint64_t now_ms) {
    auto t = trim_unicode(text);
    // The size is tested first, so the fixed positions exist. Only the shape counts: "2025-99-99"
    // passes.
    bool shaped = t.size() == 10 && t[4] == '-' && t[7] == '-';
    for (std::size_t i = 0; shaped && i < t.size(); ++i)
        if (i != 4 && i != 7 && !is_digit(t[i])) shaped = false;
    return shaped ? std::string(t) : utc_date(now_ms);
}

std::string sanitize_filename(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        std::uint32_t cp = 0;
        auto n = utf8_sequence(name, i, cp);
        if (n == 0) {
            // Steps over one byte only, so a valid character right after a broken one is still
            // found; each bad byte gives its own "_".
            out += '_';
            ++i;
            continue;
        }
        bool refused = n == 1 ? refused_ascii(static_cast<unsigned char>(name[i])) : (cp >= 0x80 && cp <= 0x9F);
        if (refused)
            out += '_';
        else
            out.append(name.substr(i, n));
        i += n;
    }
    // Trimming follows the replacement, so a leading tab has already become "_" and stays.
    auto trimmed = trim_unicode(out);
    if (trimmed.empty()) return "track";
    return std::string(trimmed);
}

std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    // `text[end]` is the first byte left out; while it is a continuation byte the cut would split
    // a character, so it moves back. A two-byte character with a limit of 1 gives an empty result.
    std::size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string recording_file_name(std::string_view service_date, std::string_view name, std::string_view extension,
                                std::uint64_t now_ms) {
    auto date = sanitize_service_date(service_date, now_ms);
    auto clean = sanitize_filename(name);
    // The two ones are the "-" and the ".". A ten-byte date and "wav" make 10 + 1 + 1 + 3 + 5 =
    // 20, which leaves 235 bytes for the name.
    std::size_t fixed = date.size() + 1 + 1 + extension.size() + kNumberingRoom;
    std::size_t room = fixed < kMaxFileNameBytes ? kMaxFileNameBytes - fixed : 1;
    if (clean.size() > room) {
        // Trimmed again, because the cut can leave white space at the new end.
        auto cut = trim_unicode(cut_at_char_boundary(clean, room));
        clean = cut.empty() ? "track" : std::string(cut);
    }
    std::string out = date;
    out += '-';
    out += clean;
    out += '.';
    out += extension;
    return out;
}

std::string wav_file_name(std::string_view service_date, std::string_view name, std::uint64_t now_ms) {
    return recording_file_name(service_date, name, "wav", now_ms);
}

std::string offered_mp3_name(std::string_view full_name) {
    auto t = trim_unicode(full_name);
    if (t.empty()) return "recording.mp3";
    auto dot = t.rfind('.');
    // A leading dot does not count as the start of an extension; "a.b.wav" becomes "a.b.mp3".
    if (dot != std::string_view::npos && dot > 0) return std::string(t.substr(0, dot)) + ".mp3";
    return std::string(t) + ".mp3";
}

std::filesystem::path trimmed_path_for(const std::filesystem::path& path) {
    // `auto` copies the string, which is needed because path.stem() is a temporary.
    auto stem = path.stem().native();
    if (!valid_utf8(stem)) stem = "recording";
    return path.parent_path() / (stem + "-trimmed.wav");
}

}  // namespace orvane::domain::recording
