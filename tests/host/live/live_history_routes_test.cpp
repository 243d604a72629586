/*
 * Drives the history routes through the rig: adding slides, listing them with an optional limit,
 * and clearing them. Each test starts with an empty history and a fake clock, so whole bodies,
 * timestamps included, can be compared. Some tests also look at the fake store behind the service,
 * whose rows can differ from what the listing gives.
 */
#include <gtest/gtest.h>

#include "host/http/json_body.hpp"
#include "host/live/live_rig.hpp"

namespace orvane::host {
namespace {

class HistoryRoutesTest : public ::testing::Test {
protected:
    test::LiveRig rig;
    // The null content type sends the request without that header, as a GET has no body to
    // describe.
    http::HttpResponse get(const std::string& query = "") {
        return rig.request("GET", "/api/v1/history" + query, "", nullptr);
    }
    http::HttpResponse add(const std::string& body) { return rig.post("/api/v1/history", body); }
    std::size_t listed(const std::string& query = "") { return http::Json::parse(get(query).body).size(); }
};

TEST_F(HistoryRoutesTest, AddedSlidesAreListedNewestFirst) {
    rig.base.clock->now = 77;
    auto res = add(R"({"slide":{"title":"T","id":"x"}})");
    EXPECT_EQ(res.status, 201u);
    EXPECT_EQ(res.body, R"({"count":1,"success":true})");
    // A body without a "slide" key is itself taken as the slide, and its keys come back sorted.
    add(R"({"other":1,"b":2})");
    EXPECT_EQ(get().body, R"([{"timestamp":77,"slide":{"b":2,"other":1}},{"timestamp":77,"slide":{"id":"x","title":"T"}}])");
}

TEST_F(HistoryRoutesTest, AnyValueIsRecorded) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"slide":null})", "null"}, {"[1,2]", "[1,2]"}, {R"("text")", R"("text")"}, {"5", "5"}};
    for (const auto& [body, slide] : cases) {
        EXPECT_EQ(add(body).status, 201u) << body;
        // Entries pile up over the cases, so a limit of 1 picks out the one just added. The
        // timestamp is the fake clock's starting value.
        EXPECT_EQ(get("?limit=1").body, R"([{"timestamp":1700000000000,"slide":)" + slide + "}]") << body;
    }
}

TEST_F(HistoryRoutesTest, TheHistoryKeepsTheNewest200) {
    // Slides 0 to 199 fill the history; "last" then pushes out slide 0, which leaves 1 as the
    // oldest.
    for (int i = 0; i < 200; ++i) add(R"({"slide":)" + std::to_string(i) + "}");
    EXPECT_EQ(add(R"({"slide":"last"})").body, R"({"count":200,"success":true})");
    EXPECT_EQ(listed("?limit=500"), 200u);
    auto all = http::Json::parse(get("?limit=500").body);
    EXPECT_EQ(all.front()["slide"], "last");
    EXPECT_EQ(all.back()["slide"], 1);  // the first one is gone
    EXPECT_EQ(rig.base.history->rows.size(), 201u);  // the store trims by itself; this fake does not
}

TEST_F(HistoryRoutesTest, LimitsOfTheListing) {
    // Sixty entries lie above the default listing of 50 and below the limit of 1000, so both cases
    // give telling counts.
    for (int i = 0; i < 60; ++i) add(std::to_string(i));
    struct Case {
        const char* query;
        std::size_t count;
    };
    // An encoded plus reaches the number parser as "+3", which it accepts. A bare plus decodes to
    // a space, which is why ?limit=+3 is among the refused queries of the next test.
    const std::vector<Case> cases = {
        {"", 50}, {"?limit=0", 0}, {"?limit=3", 3}, {"?limit=%2B3", 3}, {"?other=1", 50}, {"?limit=1000", 60},
        {"?other=&limit=2&x", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(listed(c.query), c.count) << c.query;
}

TEST_F(HistoryRoutesTest, QueriesThatDoNotFitArePlainText400s) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"?limit=", "cannot parse integer from empty string"},
        {"?limit", "cannot parse integer from empty string"},
        {"?limit=+3", "invalid digit found in string"},
        {"?limit=-1", "invalid digit found in string"},
        {"?limit=abc", "invalid digit found in string"},
        {"?limit=1.5", "invalid digit found in string"},
        {"?limit=%2B", "invalid digit found in string"},
        {"?limit=18446744073709551616", "number too large to fit in target type"},
        {"?limit=1&limit=2", "duplicate field `limit`"},
    };
    for (const auto& [query, reason] : cases) {
        auto res = get(query);
        EXPECT_EQ(res.status, 400u) << query;
        EXPECT_EQ(res.body, "Failed to deserialize query string: " + reason) << query;
    }
    // This is the largest 64-bit unsigned value, one below the refused 18446744073709551616. It
    // parses, and the count is 0 because nothing was added.
    EXPECT_EQ(listed("?limit=18446744073709551615"), 0u);
}

TEST_F(HistoryRoutesTest, ClearingAndRefusedBodies) {
    add(R"({"slide":1})");
    EXPECT_EQ(rig.request("POST", "/api/v1/history", "{}", "text/plain").status, 415u);
    EXPECT_EQ(add("").status, 400u);
    // Neither refused body was recorded; only the slide from the start is there.
    EXPECT_EQ(listed(), 1u);

    for (int i = 0; i < 2; ++i) {  // clearing an empty history answers the same
        auto res = rig.request("DELETE", "/api/v1/history", "", nullptr);
        EXPECT_EQ(res.status, 200u);
        EXPECT_EQ(res.body, R"({"success":true})");
        EXPECT_EQ(get().body, "[]");
    }
    // The clearing reaches the store as well as the listing.
    EXPECT_TRUE(rig.base.history->rows.empty());
}

}  // namespace
}  // namespace orvane::host
