/*
 * Fixes the limits of the JSON parsers: nesting depth, a byte order mark and repeated keys.
 * parse_checked says why it refused a text, while parse and parse_ordered just give no value.
 * Input from outside is held to kMaxJsonDepth and stored text to the larger kMaxStoredJsonDepth,
 * so that an accepted value can still be read back once it is wrapped in a document.
 */
#include "infrastructure/json/json_text.hpp"

#include <gtest/gtest.h>

namespace orvane::infra::json {
namespace {

// nested(2) gives "[[]]"; with the object arguments used below it gives {"k":{"k":1}}, where the
// inner value is needed for valid JSON.
std::string nested(int depth, const std::string& open = "[", const std::string& close = "]",
                   const std::string& inner = "") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(ParseChecked, NestingIsRefusedBeyondTheLimitWhateverTheContainers) {
    struct Case {
        std::string name;
        std::string text;
        bool accepted;
    };
    // In the mixed case the outer object takes one level itself, so arrays that would pass alone
    // are one too deep. The very deep texts must be refused without exhausting the stack.
    const std::vector<Case> cases = {
        {"arrays at the limit", nested(kMaxJsonDepth), true},
        {"arrays one deeper", nested(kMaxJsonDepth + 1), false},
        {"objects at the limit", nested(kMaxJsonDepth, "{\"k\":", "}", "1"), true},
        {"objects one deeper", nested(kMaxJsonDepth + 1, "{\"k\":", "}", "1"), false},
        {"mixed one deeper", "{\"slide\":" + nested(kMaxJsonDepth) + "}", false},
        {"very deep", nested(100'000), false},
        {"very deep and unclosed", std::string(200'000, '['), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit must hold in both modes of handling repeated keys.
        for (auto duplicates : {DuplicateKeys::LastWins, DuplicateKeys::Refuse}) {
            auto parsed = parse_checked(c.text, duplicates);
            EXPECT_EQ(parsed.ok(), c.accepted);
            if (!parsed) EXPECT_EQ(parsed.error().kind, ParseFailure::Kind::Malformed);
            // The ordered parser is given the outside limit explicitly and must agree with
            // parse_checked.
            EXPECT_EQ(parse_ordered(c.text, duplicates, kMaxJsonDepth).has_value(), c.accepted);
        }
    }
    EXPECT_EQ(parse_checked(nested(kMaxJsonDepth + 1), DuplicateKeys::Refuse).error().detail,
              "recursion limit exceeded");
}

// The wrapper adds five levels, three objects and two arrays, so the stored limit has to exceed
// the outside one by at least five.
TEST(Parse, StoredTextGetsRoomAroundAcceptedInputButIsStillBounded) {
    // What a file or record wraps around a value accepted at the outside limit.
    EXPECT_TRUE(parse("{\"plans\":[{\"items\":[{\"slide\":" + nested(kMaxJsonDepth) + "}]}]}"));
    EXPECT_TRUE(parse(nested(kMaxStoredJsonDepth)));
    EXPECT_FALSE(parse(nested(kMaxStoredJsonDepth + 1)));
    // Without a limit argument the ordered parser is still bounded.
    EXPECT_FALSE(parse_ordered(nested(100'000)));
}

TEST(ParseChecked, ByteOrderMarkIsMalformedAndARepeatedKeyIsItsOwnFailure) {
    auto bom = parse_checked("\xEF\xBB\xBF{}", DuplicateKeys::LastWins);
    ASSERT_FALSE(bom);
    EXPECT_EQ(bom.error().kind, ParseFailure::Kind::Malformed);

    auto twice = parse_checked(R"({"a":{"b":1,"b":2}})", DuplicateKeys::Refuse);
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().kind, ParseFailure::Kind::DuplicateKey);
    // In this mode the later value replaces the earlier one without an error.
    EXPECT_EQ(parse_checked(R"({"a":1,"a":2})", DuplicateKeys::LastWins)->at("a"), 2);
    // The same key in sibling objects is no repetition.
    EXPECT_TRUE(parse_checked(R"([{"a":1},{"a":2}])", DuplicateKeys::Refuse));
}

}  // namespace
}  // namespace orvane::infra::json
