#pragma once
// Uploaded fonts: the formats accepted, how they are served, and the CSS family screens load
// them under, read from the font's name table or made from its file name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::domain::appearance {

// A font's address is this prefix and its stored file name.
inline constexpr std::string_view kFontUrlPrefix = "/api/v1/assets/fonts/file/";

// The family given when nothing usable is left of a name.
inline constexpr std::string_view kFallbackFamily = "Orvane Custom";

struct FontFace {
    std::string id;
    std::string name;
    std::string family;
    std::string url;

    static std::string custom_url(std::string_view stored_file_name);
    std::optional<std::string> stored_file_name() const;

    bool operator==(const FontFace&) const = default;
};

// A ttf, otf or woff2 name (any case) and data that starts with the TrueType, "OTTO", "true"
// or "wOF2" signature; the two tests are independent.
bool font_format_ok(std::string_view file_name, std::string_view bytes);

// True for data that begins with the WOFF2 signature, which is stored but never parsed.
bool is_woff2(std::string_view bytes);

std::string_view font_content_type(std::string_view file_name);

// Every character that is not a Unicode letter, digit or "-" becomes a space, runs of spaces
// collapse, the ends are trimmed; "Orvane Custom" when nothing is left.
std::string css_family(std::string_view name);

// One record of a font's name table, its text undecoded.
struct NameRecord {
    std::uint16_t platform_id = 0;
    std::uint16_t encoding_id = 0;
    std::uint16_t language_id = 0;
    std::uint16_t name_id = 0;
    std::string bytes;
};

// The first family (1) or full name (4) record in US English (1033), in table order, that is
// UTF-16 big-endian (Unicode platform, or Windows with encoding 0 or 1), decodes, and is not
// blank once trimmed; none when no record qualifies.
std::optional<std::string> family_from_name_records(const std::vector<NameRecord>& records);

// UTF-16 big-endian as UTF-8; none for an odd length or an unpaired surrogate.
std::optional<std::string> decode_utf16be(std::string_view bytes);

}  // namespace orvane::domain::appearance
