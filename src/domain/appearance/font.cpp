/*
 * Checks uploaded font data by name and signature, and derives the family name from name-table
 * records or from a plain text. family_from_name_records filters the records, decodes each
 * candidate through decode_utf16be and trims it, while css_family reduces text to letters, digits,
 * hyphens and single spaces. ICU supplies the character classes and the UTF-8 reading and writing.
 */
#include "domain/appearance/font.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "domain/appearance/file_names.hpp"
#include "domain/shared/text.hpp"

namespace orvane::domain::appearance {

namespace {

constexpr std::uint16_t kEnglishUnitedStates = 1033;
constexpr std::uint16_t kNameFamily = 1;
constexpr std::uint16_t kNameFull = 4;
constexpr std::uint16_t kPlatformUnicode = 0;
constexpr std::uint16_t kPlatformWindows = 3;

// The number categories go beyond decimal digits, so a character such as "²" is kept too.
bool is_letter_or_digit(UChar32 cp) {
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
    auto type = u_charType(cp);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_utf16be_record(const NameRecord& r) {
    return r.platform_id == kPlatformUnicode || (r.platform_id == kPlatformWindows && r.encoding_id <= 1);
}

}  // namespace

std::string FontFace::custom_url(std::string_view stored_file_name) {
    return std::string(kFontUrlPrefix) + std::string(stored_file_name);
}

std::optional<std::string> FontFace::stored_file_name() const {
    // The bare prefix gives none, so a returned name is never empty.
    if (url.size() <= kFontUrlPrefix.size() || !url.starts_with(kFontUrlPrefix)) return std::nullopt;
    return url.substr(kFontUrlPrefix.size());
}

bool is_woff2(std::string_view bytes) { return bytes.starts_with("wOF2"); }

bool font_format_ok(std::string_view file_name, std::string_view bytes) {
    auto extension = file_extension(file_name);
    if (!extension) return false;
    auto lower = ascii_lower(*extension);
    if (lower != "ttf" && lower != "otf" && lower != "woff2") return false;
    if (bytes.size() < 4) return false;
    auto head = bytes.substr(0, 4);
    // The explicit length is needed because the signature contains NUL bytes; without it the view
    // would end at the first one and be empty.
    return head == std::string_view("\x00\x01\x00\x00", 4) || head == "OTTO" || head == "true" || head == "wOF2";
}

std::string_view font_content_type(std::string_view file_name) {
    auto extension = file_extension(file_name);
    auto lower = extension ? ascii_lower(*extension) : std::string();
    if (lower == "ttf") return "font/ttf";
    if (lower == "otf") return "font/otf";
    if (lower == "woff2") return "font/woff2";
    return "application/octet-stream";
}

std::string css_family(std::string_view name) {
    std::string out;
    bool pending_space = false;
    const auto* s = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<std::int32_t>(name.size());
    std::int32_t i = 0;
    while (i < length) {
        std::int32_t start = i;
        UChar32 cp;
        // Advances i past the sequence and sets cp negative for ill-formed bytes, which then act
        // as a separator like any other dropped character.
        U8_NEXT(s, i, length, cp);
        bool kept = cp >= 0 && (cp == '-' || is_letter_or_digit(cp));
        if (!kept) {
            // A space is only noted here and written before the next kept character. That trims
            // both ends and collapses runs: "_My__Font_" gives "My Font".
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out += ' ';
        pending_space = false;
        // Copies the character's original bytes, from start up to the advanced i.
        out.append(name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    if (out.empty()) return std::string(kFallbackFamily);
    return out;
}

std::optional<std::string> decode_utf16be(std::string_view bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    // Reads two bytes, so i + 1 must be in range; the even-length check above guarantees it.
    auto unit = [&](std::size_t i) -> char32_t {
        return (char32_t(static_cast<unsigned char>(bytes[i])) << 8) | static_cast<unsigned char>(bytes[i + 1]);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t u = unit(i);
        // A low surrogate met here has no high one before it, since a proper pair is consumed
        // whole below.
        if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 2 >= bytes.size()) return std::nullopt;
            char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            // Skips the low half in addition to the loop's own step.
            i += 2;
        }
        char encoded[U8_MAX_LENGTH];
        std::int32_t length = 0;
        // This macro checks neither capacity nor code point; the buffer holds the longest sequence
        // and the surrogate tests leave only valid values.
        U8_APPEND_UNSAFE(encoded, length, static_cast<UChar32>(u));
        out.append(encoded, static_cast<std::size_t>(length));
    }
    return out;
}

std::optional<std::string> family_from_name_records(const std::vector<NameRecord>& records) {
    // Table order decides, not the kind of name: a full name that comes before the family name
    // wins.
    for (const auto& r : records) {
        if (r.language_id != kEnglishUnitedStates) continue;
        if (r.name_id != kNameFamily && r.name_id != kNameFull) continue;
        if (!is_utf16be_record(r)) continue;
        auto text = decode_utf16be(r.bytes);
        // A record that fails to decode is passed over, so a later one can still supply the name.
        if (!text) continue;
        auto trimmed = trim_unicode(*text);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return std::nullopt;
}

}  // namespace orvane::domain::appearance
