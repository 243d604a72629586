/*
 * Checks what happens to an uploaded font: whether its file is accepted, which content type it is
 * served with, and which family name it gets. A family can come from the font's own name records,
 * whose UTF-16 bytes are decoded and filtered, or from any text passed through the CSS family
 * rule. Small builders make those byte strings, so no real font file is needed. URL handling
 * follows the same prefix idea as stored backgrounds.
 */
#include "domain/appearance/font.hpp"

#include <gtest/gtest.h>

namespace orvane::domain::appearance {
namespace {

// The length is given because the text begins with a zero byte; without it the string would be
// empty. 8 is the four signature bytes plus "rest".
const std::string kTrueType("\x00\x01\x00\x00rest", 8);

TEST(FontFormat, NeedsAnAcceptedExtensionAndSignatureIndependently) {
    struct Case {
        std::string name;
        std::string bytes;
        bool ok;
    };
    // Extension and signature must each be on their own list but need not belong together: WOFF2
    // bytes in font.ttf pass. A signature needs all four bytes, so three bytes of the TrueType one
    // fail, and ".ttf" fails because it is a name without an extension.
    const Case cases[] = {
        {"Font.TTF", kTrueType, true},
        {"font.otf", "OTTOxxxx", true},
        {"font.ttf", "truexxxx", true},
        {"font.woff2", "wOF2xxxx", true},
        {"font.ttf", "wOF2xxxx", true},
        {"font.woff2", kTrueType, true},
        {"font.ttc", "ttcfxxxx", false},
        {"font.ttc", kTrueType, false},
        {"font.woff", "wOFFxxxx", false},
        {"font.ttf", "wOFFxxxx", false},
        {"font.ttf", std::string("\x00\x01\x00", 3), false},
        {"font", kTrueType, false},
        {".ttf", kTrueType, false},
        {"background.jpg", kTrueType, false},
    };
    for (const auto& c : cases) EXPECT_EQ(font_format_ok(c.name, c.bytes), c.ok) << c.name;
}

TEST(FontContentType, ByExtensionInAnyCase) {
    EXPECT_EQ(font_content_type("a.TTF"), "font/ttf");
    EXPECT_EQ(font_content_type("a.otf"), "font/otf");
    EXPECT_EQ(font_content_type("a.Woff2"), "font/woff2");
    EXPECT_EQ(font_content_type("custom_fonts.json"), "application/octet-stream");
    EXPECT_EQ(font_content_type("font"), "application/octet-stream");
}

TEST(CssFamily, KeepsLettersDigitsAndHyphensOfAnyScript) {
    // Characters other than letters, numbers and hyphens act as spaces, then runs of spaces shrink
    // to one and the ends are trimmed: "My_Font.Bold" becomes "My Font Bold". If nothing is left,
    // a fixed family name is used, so the result is not empty.
    const std::pair<std::string, std::string> cases[] = {
        {"My_Font.Bold", "My Font Bold"},
        {"  Open   Sans  ", "Open Sans"},
        {"Моя гарнитура", "Моя гарнитура"},
        {"Noto-Sans ٣", "Noto-Sans ٣"},  // an Arabic-Indic digit is a digit
        {"Ⅻ Roman", "Ⅻ Roman"},          // a letter number
        {"½ size", "½ size"},            // another number
        {"日本語 フォント", "日本語 フォント"},
        {"!!!...", "Orvane Custom"},
        {"", "Orvane Custom"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(css_family(in), out) << in;
}

TEST(FontUrl, OnlyTextAfterThePrefixIsAStoredFile) {
    FontFace f;
    f.url = FontFace::custom_url("font-1_a.ttf");
    EXPECT_EQ(f.url, "/api/v1/assets/fonts/file/font-1_a.ttf");
    EXPECT_EQ(f.stored_file_name(), "font-1_a.ttf");
    f.url = std::string(kFontUrlPrefix);
    EXPECT_EQ(f.stored_file_name(), std::nullopt);
    f.url = "/fonts/a.woff2";
    EXPECT_EQ(f.stored_file_name(), std::nullopt);
}

// Packs 16-bit units high byte first, so 0x0416 becomes bytes 04 16. Units must not exceed 0xFFFF;
// a character beyond that has to be given as its two surrogates.
std::string be(std::initializer_list<unsigned> units) {
    std::string out;
    for (auto u : units) {
        out += char(u >> 8);
        out += char(u & 0xFF);
    }
    return out;
}

TEST(Utf16be, DecodesPairsAndRefusesUnpairedSurrogates) {
    EXPECT_EQ(decode_utf16be(be({'A', 0x0416})), "A\xD0\x96");
    // The pair D83D DE00 is the single character U+1F600, hence one sequence of four UTF-8 bytes
    // and not two of three.
    EXPECT_EQ(decode_utf16be(be({0xD83D, 0xDE00})), "\xF0\x9F\x98\x80");
    EXPECT_EQ(decode_utf16be(be({'A', 0xD83D})), std::nullopt);
    EXPECT_EQ(decode_utf16be(be({0xDE00, 'A'})), std::nullopt);
    EXPECT_EQ(decode_utf16be(be({0xD83D, 'A'})), std::nullopt);
    // One byte is half a unit, so the text is refused. Empty input is valid and decodes to an
    // empty string, which callers must tell apart from a refusal.
    EXPECT_EQ(decode_utf16be(std::string("\x00", 1)), std::nullopt);
    EXPECT_EQ(decode_utf16be(""), "");
}

NameRecord record(std::uint16_t platform, std::uint16_t encoding, std::uint16_t language, std::uint16_t name_id,
                  std::string bytes) {
    return {platform, encoding, language, name_id, std::move(bytes)};
}

TEST(FamilyFromNameRecords, TakesTheFirstUsableEnglishFamilyOrFullName) {
    const auto hall = be({'H', 'a', 'l', 'l'});
    struct Case {
        const char* what;
        std::vector<NameRecord> records;
        std::optional<std::string> family;
    };
    // A record is usable if its platform, encoding, language and name id fit and its text decodes
    // to something not blank; an unusable one is passed over and the search goes on. Table order
    // decides between family (id 1) and full name (id 4), so "Full" wins when it stands first.
    // Trimming includes the ideographic space U+3000, but underscores stay, since css_family deals
    // with them later.
    const Case cases[] = {
        {"windows family", {record(3, 1, 1033, 1, hall)}, "Hall"},
        {"full name first in table order",
         {record(3, 1, 1033, 2, be({'X'})), record(3, 1, 1033, 4, be({'F', 'u', 'l', 'l'})), record(3, 1, 1033, 1, hall)},
         "Full"},
        {"unicode platform", {record(0, 3, 1033, 1, hall)}, "Hall"},
        {"windows symbol encoding", {record(3, 0, 1033, 1, hall)}, "Hall"},
        {"other windows encoding skipped", {record(3, 10, 1033, 1, hall)}, std::nullopt},
        {"macintosh only", {record(1, 0, 0, 1, "Hall"), record(1, 0, 1033, 1, "Hall")}, std::nullopt},
        {"other languages only", {record(3, 1, 1049, 1, hall), record(3, 1, 0, 4, hall)}, std::nullopt},
        {"surrounding spaces", {record(3, 1, 1033, 1, be({' ', 0x3000, 'H', 'a', 'l', 'l', ' '}))}, "Hall"},
        {"blank skipped", {record(3, 1, 1033, 1, be({' ', ' '})), record(3, 1, 1033, 4, hall)}, "Hall"},
        {"unpaired surrogate skipped", {record(3, 1, 1033, 1, be({'H', 0xD800})), record(3, 1, 1033, 4, hall)}, "Hall"},
        {"underscores kept for the family rule", {record(3, 1, 1033, 1, be({'M', 'y', '_', 'F'}))}, "My_F"},
        {"no records", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(family_from_name_records(c.records), c.family) << c.what;
}

}  // namespace
}  // namespace orvane::domain::appearance
