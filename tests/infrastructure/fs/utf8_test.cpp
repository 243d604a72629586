/*
 * Checks that just well-formed UTF-8 is accepted and that it decodes to the right code points,
 * with malformed text giving no result at all.
 */
#include "infrastructure/fs/utf8.hpp"

#include <gtest/gtest.h>

namespace orvane::infra::fs {
namespace {

TEST(Utf8, WellFormedSequencesOnly) {
    struct Case {
        std::string text;
        bool valid;
    };
    // The literal with \xFF is split because a following "b" would be read as another hex digit.
    const std::vector<Case> cases = {
        {"plain", true},
        {"\xD0\x9F\xD0\xB5", true},
        {"\xF0\x9F\x98\x80", true},
        {"a\xFF" "b", false},
        {"\xE2\x82", false},          // truncated
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << "bytes: " << c.text.size();
}

TEST(Utf8, CodePointsOfMultiByteSequences) {
    // One sequence of each length from one to four bytes; C2 85, for instance, gives 2 * 64 + 5 =
    // 0x85.
    auto points = code_points("a\xC2\x85\xE2\x80\x83\xF0\x9F\x98\x80");
    ASSERT_TRUE(points);
    EXPECT_EQ(*points, (std::vector<std::uint32_t>{0x61, 0x85, 0x2003, 0x1F600}));
    EXPECT_FALSE(code_points("ok\xE2\x82"));
}

}  // namespace
}  // namespace orvane::infra::fs
