/*
 * Works on UTF-8 text at two levels. Trimming compares raw bytes at the ends of a view and copies
 * nothing, while the decoder walks a string one code point at a time and turns ill-formed input
 * into U+FFFD. Case mapping and character properties come from ICU, with ASCII answered first in
 * the per-character functions where that is cheap. No function keeps state between calls; a
 * position or output buffer belongs to the caller.
 */
#include "domain/shared/text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>

namespace orvane::domain {

namespace {
// The highest code point here is U+3000, so a white-space character takes at most three bytes in
// UTF-8; both scanners below rely on that limit.
bool is_space_code_point(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// Length in bytes of the white-space code point at the start of s, or 0.
std::size_t white_at_front(std::string_view s) {
    if (s.empty()) return 0;
    auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return is_space_code_point(b0) ? 1 : 0;
    // The lead byte gives the length: 110xxxxx starts two bytes, 1110xxxx three. Four-byte leads
    // get 0 because no white space lies that high.
    std::size_t n = (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : 0;
    if (n == 0 || s.size() < n) return 0;
    std::uint32_t cp = n == 2 ? (b0 & 0x1F) : (b0 & 0x0F);
    for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return is_space_code_point(cp) ? n : 0;
}

// Finds the last character by stepping back over continuation bytes to its lead byte, then lets
// white_at_front decide. For U+3000 (E3 80 80) it skips two bytes and tests the three-byte tail.
std::size_t white_at_back(std::string_view s) {
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        auto start = static_cast<unsigned char>(s[s.size() - n]);
        if ((start & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        // The match must fill the whole tail. A space followed by a stray 0x80 gives a length of 1
        // against n = 2, so nothing is trimmed.
        return white_at_front(s.substr(s.size() - n)) == n ? n : 0;
    }
    // Reached for empty text, or when no lead byte lies within the last three bytes, as with a
    // four-byte character.
    return 0;
}
}  // namespace

// The result is a view into the caller's storage and must not outlive it. Each loop ends when its
// scanner returns 0, which it also does for empty text.
std::string_view trim_unicode(std::string_view text) {
    while (auto n = white_at_front(text)) text.remove_prefix(n);
    while (auto n = white_at_back(text)) text.remove_suffix(n);
    return text;
}

bool is_blank(std::string_view text) { return trim_unicode(text).empty(); }

// Moves i forward by at least one byte whatever the input, so a loop that runs until the end of
// the text terminates.
char32_t next_utf8(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    std::size_t n = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t cp = n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    std::size_t k = 1;
    // A lead byte that fits no pattern leaves n at 0 and skips this loop, so k stays 1 and just
    // that byte is consumed.
    for (; n && k < n && i + k < s.size(); ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c >> 6) != 0x2) break;
        cp = (cp << 6) | (c & 0x3F);
    }
    bool whole = n && k == n;
    // Rejects overlong forms: C0 80 would decode to 0, which needs one byte, so it is ill-formed
    // although both bytes have the right shape.
    bool shortest = (n == 2 && cp >= 0x80) || (n == 3 && cp >= 0x800) || (n == 4 && cp >= 0x10000);
    if (!whole || !shortest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        // A complete but forbidden sequence is skipped as a whole. A broken one is skipped up to
        // the byte that broke it, which is then read afresh: E2 82 41 gives one U+FFFD and then
        // "A".
        i += whole ? n : std::max<std::size_t>(k, 1);
        return 0xFFFD;
    }
    i += n;
    return cp;
}

std::u32string decode_utf8(std::string_view s) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound and the loop never
    // reallocates.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(next_utf8(s, i));
    return out;
}

// Writes cp without a range test, so the caller must pass a valid code point that is not a
// surrogate. U+0451 takes the two-byte branch: 0xC0 | 0x11 and 0x80 | 0x11 give D1 91.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::u32string lower_full(char32_t cp) {
    if (cp < 0x80) return std::u32string(1, (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp);
    // U+0130 is the one character whose full lower-case mapping, without locale or context,
    // differs from the simple one (Unicode's SpecialCasing); every other one maps to one.
    if (cp == 0x130) return U"i\u0307";
    // ICU's simple mapping returns the character itself when it has no lower case, so the result
    // is never empty.
    return std::u32string(1, static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp))));
}

GeneralCategory general_category(char32_t cp) {
    switch (u_charType(static_cast<UChar32>(cp))) {
        case U_UPPERCASE_LETTER: return GeneralCategory::Lu;
        case U_LOWERCASE_LETTER: return GeneralCategory::Ll;
        case U_TITLECASE_LETTER: return GeneralCategory::Lt;
        case U_MODIFIER_LETTER: return GeneralCategory::Lm;
        case U_OTHER_LETTER: return GeneralCategory::Lo;
        case U_NON_SPACING_MARK: return GeneralCategory::Mn;
        case U_COMBINING_SPACING_MARK: return GeneralCategory::Mc;
        case U_ENCLOSING_MARK: return GeneralCategory::Me;
        case U_DECIMAL_DIGIT_NUMBER: return GeneralCategory::Nd;
        case U_LETTER_NUMBER: return GeneralCategory::Nl;
        case U_OTHER_NUMBER: return GeneralCategory::No;
        case U_CONNECTOR_PUNCTUATION: return GeneralCategory::Pc;
        case U_DASH_PUNCTUATION: return GeneralCategory::Pd;
        case U_START_PUNCTUATION: return GeneralCategory::Ps;
        case U_END_PUNCTUATION: return GeneralCategory::Pe;
        case U_INITIAL_PUNCTUATION: return GeneralCategory::Pi;
        case U_FINAL_PUNCTUATION: return GeneralCategory::Pf;
        case U_OTHER_PUNCTUATION: return GeneralCategory::Po;
        case U_MATH_SYMBOL: return GeneralCategory::Sm;
        case U_CURRENCY_SYMBOL: return GeneralCategory::Sc;
        case U_MODIFIER_SYMBOL: return GeneralCategory::Sk;
        case U_OTHER_SYMBOL: return GeneralCategory::So;
        case U_SPACE_SEPARATOR: return GeneralCategory::Zs;
        case U_LINE_SEPARATOR: return GeneralCategory::Zl;
        case U_PARAGRAPH_SEPARATOR: return GeneralCategory::Zp;
        case U_CONTROL_CHAR: return GeneralCategory::Cc;
        case U_FORMAT_CHAR: return GeneralCategory::Cf;
        case U_SURROGATE: return GeneralCategory::Cs;
        case U_PRIVATE_USE_CHAR: return GeneralCategory::Co;
        // Unassigned code points arrive here, as ICU's type for them has no case of its own above.
        default: return GeneralCategory::Cn;
    }
}

bool is_alphabetic(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC); }
bool is_white_space(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE); }
bool is_grapheme_extend(char32_t cp) {
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_GRAPHEME_EXTEND);
}

bool is_alphanumeric(char32_t cp) {
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
    if (is_alphabetic(cp)) return true;
    // Alphabetic does not cover digits outside ASCII or numbers such as "²" (category No), so the
    // category is still needed after that test.
    auto cat = general_category(cp);
    return cat == GeneralCategory::Nd || cat == GeneralCategory::Nl || cat == GeneralCategory::No;
}

// Maps the string as a whole, so context counts: "ΟΔΟΣ" ends in "ς", where lower_full would give
// "σ". The root locale keeps the result independent of the machine's language settings, under
// which "I" could otherwise become a dotless "ı".
std::string unicode_lower(std::string_view text) {
    auto s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::string out;
    s.toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// The byte length can change, so offsets into the input do not carry over to the result.
std::string unicode_upper(std::string_view text) {
    auto s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::string out;
    s.toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// Bytes of multi-byte UTF-8 characters lie outside A to Z and pass through unchanged, so the
// length stays the same.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

}  // namespace orvane::domain
