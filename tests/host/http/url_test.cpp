/*
 * Checks that query text is split into decoded pairs in their original order, and that percent
 * decoding turns a plus into a space only when asked to.
 */
#include "host/http/url.hpp"

#include <gtest/gtest.h>

namespace orvane::host::http {
namespace {

TEST(ParseQuery, DecodesPairsInOrderAndRefusesInvalidText) {
    auto q = parse_query("token=a%20b&deviceName=Hall+1&empty=&flag&id=%D0%97");
    ASSERT_TRUE(q);
    std::vector<std::pair<std::string, std::string>> want = {
        {"token", "a b"}, {"deviceName", "Hall 1"}, {"empty", ""}, {"flag", ""}, {"id", "З"}};
    EXPECT_EQ(*q, want);
    // A lone 0xFF byte can't occur in UTF-8, so the whole query is refused.
    EXPECT_FALSE(parse_query("token=%FF"));
    // An escape cut short is no error and stays as written.
    EXPECT_EQ(parse_query("a=%2"), (std::vector<std::pair<std::string, std::string>>{{"a", "%2"}}));
}

TEST(PercentDecode, KeepsPlusUnlessFormEncoded) {
    EXPECT_EQ(percent_decode("a+b"), "a+b");
    EXPECT_EQ(percent_decode("a+b", true), "a b");
    EXPECT_EQ(percent_decode("conn-1%2F2"), "conn-1/2");
}

}  // namespace
}  // namespace orvane::host::http
