#pragma once
// The one home of Unicode text helpers: trimming, UTF-8 decoding and encoding, case mapping and
// character properties. ICU stays inside text.cpp; callers see code points and UTF-8 text only.
#include <string>
#include <string_view>
#include <vector>

namespace orvane::domain {

// Trims Unicode White_Space at both ends of UTF-8 text.
std::string_view trim_unicode(std::string_view text);
// Empty or only white space.
bool is_blank(std::string_view text);

// The code point at `pos` (which must be inside the text), moving `pos` past it; an ill-formed
// sequence gives U+FFFD.
char32_t next_utf8(std::string_view text, std::size_t& pos);
// The code points of UTF-8 text; each ill-formed sequence gives one U+FFFD.
std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t cp);

// Unicode's full lower-case mapping of one character on its own (no locale, no context), so
// "İ" gives "i̇" and "Σ" gives "σ" wherever it stands.
std::u32string lower_full(char32_t cp);

// The general categories of Unicode, as the character tables name them.
enum class GeneralCategory {
    Lu, Ll, Lt, Lm, Lo,
    Mn, Mc, Me,
    Nd, Nl, No,
    Pc, Pd, Ps, Pe, Pi, Pf, Po,
    Sm, Sc, Sk, So,
    Zs, Zl, Zp,
    Cc, Cf, Cs, Co, Cn,
};
GeneralCategory general_category(char32_t cp);

// Binary properties of the Unicode character database.
bool is_alphabetic(char32_t cp);
bool is_white_space(char32_t cp);
bool is_grapheme_extend(char32_t cp);
// Alphabetic, or a number of the categories Nd, Nl or No: what counts as a word character in
// module names and song search.
bool is_alphanumeric(char32_t cp);

// Full Unicode lower-casing (special and contextual mappings included, such as a final sigma);
// invalid UTF-8 sequences become U+FFFD.
std::string unicode_lower(std::string_view text);
// Full Unicode upper-casing ("ß" gives "SS"); invalid UTF-8 sequences become U+FFFD.
std::string unicode_upper(std::string_view text);
// Lower-cases A to Z only.
std::string ascii_lower(std::string_view text);

}  // namespace orvane::domain
