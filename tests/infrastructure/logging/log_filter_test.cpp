/*
 * Checks how a directive text becomes a level for one log target. Each row parses its own text
 * with LogFilter::parse and asks the result for a single target through level_for, so rows share
 * no state and their order does not matter. The default filter shows only through its results:
 * info for the orvane_server and orvane_http targets tried, off for the orvane_infrastructure and
 * orvane_domain ones.
 */
#include "infrastructure/logging/log_filter.hpp"

#include <gtest/gtest.h>

namespace orvane::infra::logging {
namespace {

using spdlog::level::level_enum;
namespace lvl = spdlog::level;

TEST(LogFilterTest, LevelForTarget) {
    struct Case {
        // nullopt means no text was given at all, "" that it was given but empty; the rows expect
        // the same filter from both.
        std::optional<std::string_view> directives;
        std::string_view target;
        level_enum level;
    };
    // With three directives "orvane_server::ws=error,info,orvane_server=debug", the target
    // orvane_server::startup is not under the ws prefix, and orvane_server is more specific than
    // the bare info, so it gets debug; orvane_http matches neither prefix and falls back to info.
    const Case cases[] = {
        // Unset, empty or blank: the default filter.
        {std::nullopt, "orvane_server::startup", lvl::info},
        {std::nullopt, "orvane_server", lvl::info},
        {std::nullopt, "orvane_http", lvl::info},
        {std::nullopt, "orvane_infrastructure::audio", lvl::off},
        {std::nullopt, "orvane_domain", lvl::off},
        {"", "orvane_server::ws", lvl::info},
        {"", "orvane_infrastructure::audio", lvl::off},
        {" , ", "orvane_server::ws", lvl::info},
        // Valid directives replace the default entirely.
        {"debug", "orvane_infrastructure::audio", lvl::debug},
        {"debug", "orvane_server::ws", lvl::debug},
        {"orvane_infrastructure::audio=warn", "orvane_infrastructure::audio::player", lvl::warn},
        {"orvane_infrastructure::audio=warn", "orvane_server::ws", lvl::off},
        {"orvane_infrastructure::audio=warn", "orvane_infrastructure::recorder", lvl::off},
        {" orvane_server = TRACE ", "orvane_server::ws", lvl::trace},
        {"orvane_server=off", "orvane_server::ws", lvl::off},
        {"orvane_server=error", "orvane_server", lvl::err},
        // The longest matching prefix wins, whatever the order.
        {"orvane_server::ws=error,info,orvane_server=debug", "orvane_server::ws", lvl::err},
        {"orvane_server::ws=error,info,orvane_server=debug", "orvane_server::startup", lvl::debug},
        {"orvane_server::ws=error,info,orvane_server=debug", "orvane_http", lvl::info},
        // One directive that does not parse: the default filter, not a partial or empty one.
        {"debug,bogus", "orvane_infrastructure::audio", lvl::off},
        {"debug,bogus", "orvane_server::ws", lvl::info},
        {"orvane_server=loud", "orvane_server::ws", lvl::info},
        {"=debug", "orvane_server::ws", lvl::info},
        {"orvane_server=debug=trace", "orvane_server::ws", lvl::info},
        {"orvane_server=", "orvane_server::ws", lvl::info},
    };
    for (const auto& c : cases) {
        // value_or keeps the message usable for the unset rows, where dereferencing the optional
        // would be undefined.
        EXPECT_EQ(LogFilter::parse(c.directives).level_for(c.target), c.level)
            << "directives \"" << c.directives.value_or("<unset>") << "\", target " << c.target;
    }
}

}  // namespace
}  // namespace orvane::infra::logging
