/*
 * Draws 50 values of each kind from one generator and checks their form and that they differ.
 */
#include "infrastructure/access/random_secrets.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace orvane::infra::access {
namespace {

TEST(RandomSecrets, EveryKindHasItsFormAndRepeatsNever) {
    RandomSecrets secrets;
    // The form of a random (version 4) UUID: the third group starts with 4, the fourth with 8, 9,
    // a or b.
    const std::string uuid = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";
    struct Case {
        const char* kind;
        std::function<std::string()> draw;
        std::regex form;
    };
    // The lambdas hold secrets by reference, so every kind is drawn from the same object.
    const Case cases[] = {
        {"pin", [&] { return secrets.pin(); }, std::regex("[0-9]{6}")},
        {"pairing key", [&] { return secrets.pairing_key(); }, std::regex("pk_[0-9a-f]{64}")},
        {"session token", [&] { return secrets.session_token(); }, std::regex("token-" + uuid)},
        {"device id", [&] { return secrets.device_id(); }, std::regex(uuid)},
    };
    for (const auto& c : cases) {
        std::set<std::string> seen;
        for (int i = 0; i < 50; ++i) {
            auto v = c.draw();
            // regex_match must cover the whole value, so extra characters at either end fail.
            EXPECT_TRUE(std::regex_match(v, c.form)) << c.kind << ": " << v;
            seen.insert(v);
        }
        // Fifty six-digit PINs may collide now and then; the others never do.
        EXPECT_GE(seen.size(), std::string_view(c.kind) == "pin" ? 40u : 50u) << c.kind;
    }
}

}  // namespace
}  // namespace orvane::infra::access
