/*
 * Checks that parse_port falls back to 4949 for an unset or unusable value and otherwise returns
 * the number given.
 */
#include "host/runtime/port.hpp"

#include <gtest/gtest.h>

namespace orvane::host::runtime {
namespace {

TEST(ParsePort, AcceptsOnlyAnOptionalPlusAndDigitsInRange) {
    struct Case {
        std::optional<std::string_view> value;
        std::uint16_t port;
    };
    // Blanks are not trimmed, leading zeros are accepted, and 0 is a port of its own, not a
    // fallback.
    const Case cases[] = {
        {std::nullopt, 4949}, {"", 4949},     {"abc", 4949},   {"-1", 4949},   {"65536", 4949},
        {" 8080", 4949},      {"8080 ", 4949}, {"++8080", 4949}, {"+", 4949},    {"+8080", 8080},
        {"0", 0},             {"65535", 65535}, {"00080", 80},  {"99999999999", 4949},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value.value_or("<unset>")));
        EXPECT_EQ(parse_port(c.value), c.port);
    }
}

}  // namespace
}  // namespace orvane::host::runtime
