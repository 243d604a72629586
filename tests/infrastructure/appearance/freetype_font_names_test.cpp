/*
 * Checks how a font's family name is read from its name table through FreeType, with small fonts
 * built in memory and one installed font. Reading has two steps: FreeType yields the name records,
 * then a rule picks the family from them. Where either step gives nothing, the answer is nullopt
 * and not an error.
 */
#include "infrastructure/appearance/freetype_font_names.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "infrastructure/temp_dir.hpp"
#include "support/sfnt_writer.hpp"

namespace orvane::infra::appearance {
namespace {

using test::sfnt_font;
using test::SfntName;
using test::windows_name;

// Tests that use this font fail with the package name when it is missing; they are not skipped.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Created on first use and shared by the tests, except the one that needs a library that cannot be
// loaded.
FreetypeLibrary& freetype() {
    static FreetypeLibrary library;
    return library;
}

TEST(FreetypeFontNames, ReadsTheFamilyFromTheNameTableOfSmallFonts) {
    struct Case {
        const char* what;
        std::vector<SfntName> names;
        std::optional<std::string> family;
    };
    // Records that are not Windows English ones give no family. Name 4 serves when name 1 is
    // absent, underscores stay, and trimming includes the ideographic space (E3 80 80). A record
    // with broken UTF-16 is passed over and does not end the search.
    const Case cases[] = {
        {"windows family", {windows_name(2, "Regular"), windows_name(1, "Hall Sans")}, "Hall Sans"},
        {"macintosh only", {{1, 0, 0, 1, "Hall Sans"}}, std::nullopt},
        {"another language only", {{3, 1, 1049, 1, test::utf16be("Зал")}}, std::nullopt},
        {"surrounding spaces", {windows_name(1, "  Hall Sans \xE3\x80\x80")}, "Hall Sans"},
        {"underscores", {windows_name(4, "Hall_Sans_Bold")}, "Hall_Sans_Bold"},
        {"cyrillic", {windows_name(1, "Зал")}, "Зал"},
        {"unpaired surrogate, then a good record",
         {{3, 1, 1033, 1, std::string("\xD8\x00", 2)}, windows_name(4, "Hall Full")}, "Hall Full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_family_name(freetype(), sfnt_font(c.names)), c.family);
        // The tag "true" in the font header must read the same as the default one.
        EXPECT_EQ(read_family_name(freetype(), sfnt_font(c.names, "true")), c.family);
    }
}

TEST(FreetypeFontNames, DataFreetypeRefusesHasNoFamily) {
    EXPECT_FALSE(freetype_name_records(freetype(), sfnt_font({windows_name(1, "Hall")}, "OTTO")));
    EXPECT_EQ(read_family_name(freetype(), sfnt_font({windows_name(1, "Hall")}, "OTTO")), std::nullopt);
    // Four bytes are a valid start with no tables behind it; the empty string and the half font
    // below are cut short in other places.
    EXPECT_EQ(read_family_name(freetype(), std::string("\0\1\0\0", 4)), std::nullopt);
    EXPECT_EQ(read_family_name(freetype(), ""), std::nullopt);
    auto font = sfnt_font({windows_name(1, "Hall")});
    EXPECT_EQ(read_family_name(freetype(), font.substr(0, font.size() / 2)), std::nullopt);
}

// Without FreeType every font reads like one it cannot open: no family, so the file name gives it.
TEST(FreetypeFontNames, WithoutFreetypeNoFontHasAFamily) {
    auto ttf = test::read_file(kDejaVu);
    ASSERT_FALSE(ttf.empty()) << kDejaVu << " (fonts-dejavu-core) is missing";
    // No library has this name, so loading fails. Construction must survive that, and the later
    // calls answer with nothing.
    FreetypeLibrary absent("liborvane-absent.so.6");
    EXPECT_FALSE(freetype_name_records(absent, ttf));
    EXPECT_EQ(read_family_name(absent, ttf), std::nullopt);
}

TEST(FreetypeFontNames, DejaVuSansAndItsWoff2Copy) {
    auto ttf = test::read_file(kDejaVu);
    ASSERT_FALSE(ttf.empty()) << kDejaVu << " (fonts-dejavu-core) is missing";
    EXPECT_EQ(read_family_name(freetype(), ttf), "DejaVu Sans");

    test::TempDir dir;
    test::write_file(dir / "DejaVuSans.ttf", ttf);
    auto command = "woff2_compress '" + (dir / "DejaVuSans.ttf").string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "woff2_compress (woff2) is missing";
    // woff2_compress writes its result beside the input, with the extension changed.
    auto woff2 = test::read_file(dir / "DejaVuSans.woff2");
    ASSERT_TRUE(woff2.starts_with("wOF2"));
    // FreeType would read it, so the family rule must be what keeps it from being asked.
    auto records = freetype_name_records(freetype(), woff2);
    ASSERT_TRUE(records);
    EXPECT_EQ(domain::appearance::family_from_name_records(*records), "DejaVu Sans");
    EXPECT_EQ(read_family_name(freetype(), woff2), std::nullopt);
}

}  // namespace
}  // namespace orvane::infra::appearance
