/*
 * Checks which texts is_supervised_value takes as a yes; an unset value is a no.
 */
#include "host/runtime/supervision.hpp"

#include <gtest/gtest.h>

namespace orvane::host::runtime {
namespace {

TEST(Supervision, TrimmedOneYesOrTrueInAnyCaseCounts) {
    struct Case {
        std::optional<std::string_view> value;
        bool supervised;
    };
    // Trimming covers the no-break space too, and the row with an invalid UTF-8 byte must give
    // false, not an error.
    const Case cases[] = {
        {"1", true},   {" Yes\t", true}, {"TRUE", true}, {"\u00a0yes\n", true}, {"on", false},
        {"2", false},  {"", false},      {"y", false},   {"yes please", false}, {std::nullopt, false},
        {"ye\xFF", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_supervised_value(c.value), c.supervised) << (c.value ? std::string(*c.value) : "<unset>");
}

}  // namespace
}  // namespace orvane::host::runtime
