#pragma once
// The three sessions of test mode (an admin, an operator and a display), whose bearer tokens
// are settings of the test configuration.
#include <set>
#include <string>

#include "application/access/access_ports.hpp"

namespace orvane::infra::access {

struct FixtureTokens {
    static constexpr const char* kDefaultAdmin = "chief-pass-badge";
    static constexpr const char* kDefaultOperator = "headdesk-pass-badge";
    static constexpr const char* kDefaultDisplay = "screens-pass-badge";

    std::string admin = kDefaultAdmin;
    std::string operator_token = kDefaultOperator;
    std::string display = kDefaultDisplay;
};

// ORVANE_TEST_ADMIN_TOKEN, ORVANE_TEST_OPERATOR_TOKEN and ORVANE_TEST_DISPLAY_TOKEN; an unset
// or empty variable keeps the default.
FixtureTokens fixture_tokens_from_env();

// The three fixture sessions when test endpoints are enabled, none otherwise.
app::access::SessionMap initial_sessions(bool test_endpoints_enabled, const FixtureTokens& tokens);

// The tokens whose stored sessions must not be honoured: none in test mode; otherwise the
// configured fixture tokens and the defaults, so a "devices.json" left by a test run opens
// nothing.
std::set<std::string> withheld_fixture_tokens(bool test_endpoints_enabled, const FixtureTokens& tokens);

}  // namespace orvane::infra::access
