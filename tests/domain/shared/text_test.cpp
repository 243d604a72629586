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

TEST(UnicodeLower, UsesFullAndContextualMappings) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Song.MP3", "song.mp3"},
        {"ÄRA Ёлка", "ära ёлка"},
        {"ΟΔΟΣ ΟΔΟΣ", "οδος οδος"},   // a capital sigma ending a word takes the final form
        {"İ", "i\xCC\x87"},          // dotted capital I: i and a combining dot
        {"PLAY", "play"},
        {"\xFF" "A", "\xEF\xBF\xBD" "a"},  // an invalid byte becomes U+FFFD
    };
    for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.in), c.out) << c.in;
    EXPECT_EQ(ascii_lower("ÄRA Play"), "Ära play");
}

}  // namespace
}  // namespace orvane::domain
