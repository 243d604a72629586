/*
 * Reads the fixture tokens from the environment and turns the test flag into two complementary
 * results, the sessions to start with and the tokens to withhold. For either value of the flag one
 * of them is empty and the other is filled from the same tokens.
 */
#include "infrastructure/access/fixture_sessions.hpp"

#include <cstdlib>

namespace orvane::infra::access {

using domain::access::Session;
using domain::access::UserRole;

namespace {
std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}
}  // namespace

FixtureTokens fixture_tokens_from_env() {
    FixtureTokens t;
    t.admin = env_or("ORVANE_TEST_ADMIN_TOKEN", FixtureTokens::kDefaultAdmin);
    t.operator_token = env_or("ORVANE_TEST_OPERATOR_TOKEN", FixtureTokens::kDefaultOperator);
    t.display = env_or("ORVANE_TEST_DISPLAY_TOKEN", FixtureTokens::kDefaultDisplay);
    return t;
}

app::access::SessionMap initial_sessions(bool test_endpoints_enabled, const FixtureTokens& tokens) {
    if (!test_endpoints_enabled) return {};
    return {
        {tokens.admin, Session{"dev-admin", "Host Admin", UserRole::Admin}},
        {tokens.operator_token, Session{"dev-op", "Operator Tablet", UserRole::Operator}},
        {tokens.display, Session{"dev-disp", "Projector Hall", UserRole::Display}},
    };
}

std::set<std::string> withheld_fixture_tokens(bool test_endpoints_enabled, const FixtureTokens& tokens) {
    if (test_endpoints_enabled) return {};
    // The set drops duplicates: with no variable set, the configured tokens equal the defaults and
    // three entries remain. The defaults are listed too because stored sessions may date from a
    // run without the variables.
    return {tokens.admin,
            tokens.operator_token,
            tokens.display,
            FixtureTokens::kDefaultAdmin,
            FixtureTokens::kDefaultOperator,
            FixtureTokens::kDefaultDisplay};
}

}  // namespace orvane::infra::access
