#include "infrastructure/fs/utf8.hpp"

#include <gtest/gtest.h>

namespace orvane::infra::fs {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSequenceOnce) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"\xD0\x9F\xD0\xB5", "\xD0\x9F\xD0\xB5"},
        {"a\xFF" "b", "a" + kReplacement + "b"},
        {"\xE2\x82", kReplacement},                        // truncated three-byte sequence
        {"\xE2\x82" "a", kReplacement + "a"},
        {"\xC0\xAF", kReplacement + kReplacement},         // overlong lead is never valid
        {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // surrogate
        {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},  // past U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.input), c.expected) << "input bytes: " << c.input.size();
        EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected);
    }
}

TEST(CodePoints, DecodesMultiByteSequences) {
    auto points = code_points("a\xC2\x85\xE2\x80\x83\xF0\x9F\x98\x80");
    ASSERT_TRUE(points);
    EXPECT_EQ(*points, (std::vector<std::uint32_t>{0x61, 0x85, 0x2003, 0x1F600}));
    EXPECT_FALSE(code_points("\x80"));
}

}  // namespace
}  // namespace orvane::infra::fs
