/*
 * Checks the conversions between JSON values and the raw text in which they are carried. Neither
 * direction reports an error: unusable input becomes a fallback, which is null for a value and an
 * empty object for an object. The last test covers the refusal of repeated keys by the parsers
 * themselves.
 */
#include "infrastructure/json/raw_json.hpp"

#include <gtest/gtest.h>

#include "infrastructure/json/json_text.hpp"

namespace orvane::infra::json {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

TEST(RawOf, IsCompactWithSortedOrDeclaredKeys) {
    // json keeps its keys sorted, ordered_json in the order they were inserted.
    EXPECT_EQ(raw_of(json{{"b", 1}, {"a", {1, 2}}}), R"({"a":[1,2],"b":1})");
    ordered_json declared = ordered_json::object();
    declared["b"] = 1;
    declared["a"] = "x";
    EXPECT_EQ(raw_of(declared), R"({"b":1,"a":"x"})");
}

TEST(RawOf, TextThatIsNotUtf8GivesTheFallbacks) {
    // Dumping a string that is not UTF-8 throws in nlohmann by default; here the caller gets
    // "null" or "{}" instead.
    EXPECT_EQ(raw_of(json("bad\xFF")), "null");
    EXPECT_EQ(raw_object(json::object_t{{"k", json("bad\xFF")}}), "{}");
    EXPECT_EQ(raw_object({}), "{}");
}

TEST(ValueOf, WholeTextMustBeOneValue) {
    struct Case {
        std::string raw;
        json expected;
    };
    // A nullptr expectation is JSON null, so a text that fails to parse looks the same as one that
    // says null. Blanks around the value are fine, but a second token after it is not.
    const std::vector<Case> cases = {
        {R"( {"a":1} )", json{{"a", 1}}},
        {"[1,2]", json{1, 2}},
        {"\"s\"", json("s")},
        {"not json", nullptr},
        {"{} x", nullptr},
        {"", nullptr},
        {"\xEF\xBB\xBF{}", nullptr},
        {R"({"a":1,"a":2})", json{{"a", 2}}},
    };
    for (const auto& c : cases) EXPECT_EQ(value_of(c.raw), c.expected) << "raw: " << c.raw;
}

TEST(ObjectOf, AnythingButAnObjectIsEmpty) {
    for (std::string raw : {"[1]", "\"s\"", "null", "7", "{", "{} []"}) EXPECT_TRUE(object_of(raw).empty()) << raw;
    auto map = object_of(R"({"z":1,"a":true})");
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->first, "a");
}

TEST(Parse, RefusedDuplicatesAreFoundAtAnyDepth) {
    EXPECT_FALSE(parse(R"({"a":{"b":1,"b":2}})", DuplicateKeys::Refuse));
    EXPECT_FALSE(parse_ordered(R"([{"x":1},{"x":1,"x":1}])", DuplicateKeys::Refuse));
    // The same key at different levels or in different objects does not count as repeated.
    EXPECT_TRUE(parse(R"({"a":{"b":1},"b":{"a":2}})", DuplicateKeys::Refuse));
}

}  // namespace
}  // namespace orvane::infra::json
