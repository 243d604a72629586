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
