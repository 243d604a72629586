#include "domain/shared/text.hpp"

#include <gtest/gtest.h>

namespace orvane::domain {
namespace {

TEST(TrimUnicode, StripsEveryWhiteSpaceKindAtBothEndsOnly) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"  Hall  ", "Hall"},
        {"\t\nHall\r\n", "Hall"},
        {"\xC2\xA0Hall\xE3\x80\x80", "Hall"},          // no-break space, ideographic space
        {"\xC2\x85Hall\xE2\x80\xA8", "Hall"},          // next line, line separator
        {"Big  Hall", "Big  Hall"},
        {"Зал\xC2\xA0", "Зал"},
        {"\xE2\x80\x8BHall", "\xE2\x80\x8BHall"},      // zero-width space is not white space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(trim_unicode(c.in), c.out);
        EXPECT_EQ(is_blank(c.in), c.out.empty());
    }
}

}  // namespace
}  // namespace orvane::domain

namespace orvane::domain {
namespace {

TEST(UnicodeProperties, CaseAndClassesFromTheCharacterDatabase) {
    EXPECT_EQ(lower_full(U'Ё'), U"ё");
    EXPECT_EQ(lower_full(U'İ'), U"i\u0307");  // the one full mapping to two characters
    EXPECT_EQ(lower_full(U'Σ'), U"σ");        // no context: never the final form
    EXPECT_EQ(lower_full(U'7'), U"7");
    EXPECT_TRUE(is_alphanumeric(U'ж'));
    EXPECT_TRUE(is_alphanumeric(U'Ⅻ'));   // Nl
    EXPECT_TRUE(is_alphanumeric(U'²'));   // No
    EXPECT_FALSE(is_alphanumeric(U'-'));
    EXPECT_FALSE(is_alphanumeric(U'\u0301'));
    EXPECT_TRUE(is_grapheme_extend(U'\u0301'));
    EXPECT_TRUE(is_white_space(U'\u3000'));
    EXPECT_EQ(general_category(U'\u200B'), GeneralCategory::Cf);
    EXPECT_EQ(general_category(U'\U000E0080'), GeneralCategory::Cn);
}

TEST(Utf8, EachIllFormedSequenceIsOneReplacement) {
    EXPECT_EQ(decode_utf8("я\xFFz"), U"я\uFFFDz");
    EXPECT_EQ(decode_utf8("\xE2\x82"), U"\uFFFD");      // cut short
    EXPECT_EQ(decode_utf8("\xC0\xAF"), U"\uFFFD");      // overlong
    std::string out;
    for (char32_t cp : std::u32string(U"aё€😀")) append_utf8(out, cp);
    EXPECT_EQ(out, "aё€😀");
}

}  // namespace
}  // namespace orvane::domain
