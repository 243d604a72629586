/*
 * Checks the small values and text helpers behind device access: secrets are compared whole, a
 * monitor assignment is built up by successive merges, wire names parse back to their enum, and
 * client text is escaped before logging. The tests share no state. The table-driven ones print the
 * input on failure, so a broken row can be found by its text.
 */
#include <gtest/gtest.h>

#include "domain/access/log_text.hpp"
#include "domain/access/monitor.hpp"
#include "domain/access/pairing_secret.hpp"
#include "domain/access/user_role.hpp"

namespace orvane::domain::access {
namespace {

TEST(PairingSecret, MatchesOnlyTheWholeValue) {
    PairingPin pin("042817");
    struct Case {
        const char* candidate;
        bool matches;
    };
    const Case cases[] = {
        {"042817", true}, {"", false},        {"04281", false},   {"0428170", false},
        {"42817", false}, {" 042817", false}, {"042818", false},  {"042817\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pin.matches(c.candidate), c.matches) << c.candidate;
    // An empty key refuses even an equal empty candidate, so a key that was not set cannot be met
    // by sending nothing.
    EXPECT_FALSE(PairingKey("").matches(""));
    // A candidate that only shares a prefix of zeros with an empty tail must not pass.
    EXPECT_FALSE(constant_time_equals(std::string_view("ab\0", 3), "ab"));
}

TEST(MonitorAssignment, MergeTrimsNamesAndNeverClearsThem) {
    MonitorAssignment m;
    m.merge(std::string("  Stage left \t"), std::nullopt);
    EXPECT_EQ(m, (MonitorAssignment{"Stage left", std::nullopt}));
    m.merge(std::string(""), MonitorType::Stage);
    EXPECT_EQ(m, (MonitorAssignment{"Stage left", MonitorType::Stage}));
    // U+00A0 is trimmed like a plain space, so this name is blank and the stored "Stage left"
    // stays.
    m.merge(std::string("\u00a0 "), std::nullopt);
    m.merge(std::nullopt, std::nullopt);
    EXPECT_EQ(m, (MonitorAssignment{"Stage left", MonitorType::Stage}));
    m.merge(std::string("Hall"), MonitorType::General);
    EXPECT_EQ(m, (MonitorAssignment{"Hall", MonitorType::General}));
}

TEST(WireTexts, RoundTripAndRefuseOtherSpellings) {
    for (auto r : {UserRole::Admin, UserRole::Operator, UserRole::Display})
        EXPECT_EQ(parse_user_role(wire_text(r)), r);
    for (auto t : {MonitorType::General, MonitorType::Stage}) EXPECT_EQ(parse_monitor_type(wire_text(t)), t);
    EXPECT_EQ(parse_user_role("Admin"), std::nullopt);
    EXPECT_EQ(parse_monitor_type("STAGE"), std::nullopt);
}

TEST(EscapeForLog, ControlCharactersCannotForgeLines) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    const Case cases[] = {
        {"Tablet 1", "Tablet 1"},
        {"Планшет «Зал»", "Планшет «Зал»"},
        {"a\nINFO fake", "a\\nINFO fake"},
        {"a\r\tb", "a\\r\\tb"},
        {"\x1b[31mred", "\\u{1b}[31mred"},
        {std::string_view("nul\0x", 5), "nul\\u{0}x"},
        {"del\x7f", "del\\u{7f}"},
        {"c1\xc2\x85", "c1\\u{85}"},
        {"ls\xe2\x80\xa8", "ls\\u{2028}"},
        {"back\\n", "back\\\\n"},
        {"bad\xff\xc3", "bad\\xff\\xc3"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_for_log(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace orvane::domain::access
