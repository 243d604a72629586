/*
 * Exercises path matching, method checks, captures, body limits and layers on a router built
 * afresh for each test. Its handlers answer with their own name and echo the captured parameters
 * as headers, so the response alone shows which route ran and what it captured. Matching runs both
 * inside the handling call and through a plan made beforehand from method and path, and the two
 * ways must agree.
 */
#include "host/http/router.hpp"

#include <gtest/gtest.h>

namespace orvane::host::http {
namespace {

// The name becomes the body and each captured parameter a header: GET /api/v1/songs/main gives the
// body "collection" and X-Param-collectionId: main.
Handler named(std::string name) {
    return [name](HttpRequest& r) {
        auto res = HttpResponse::text(200, name);
        for (const auto& [k, v] : r.params) res.headers.add("X-Param-" + k, v);
        return res;
    };
}

HttpRequest req(std::string method, std::string path) {
    HttpRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    return r;
}

class RouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        router.add({"GET"}, "/api/v1/songs/search", named("search"));
        router.add({"GET"}, "/api/v1/songs/collections", named("collections"));
        router.add({"GET", "POST"}, "/api/v1/songs/:collectionId", named("collection"));
        router.add({"PUT"}, "/api/v1/plans/active", named("active"));
        router.add({"PUT", "DELETE"}, "/api/v1/plans/:id", named("plan"));
        // The last argument is this route's own body limit, 512 MiB; the routes above leave it
        // out.
        router.add({"POST"}, "/api/v1/assets/backgrounds/upload", named("bg"), 512u * 1024 * 1024);
        router.fallback(named("fallback"));
    }
    Router router;
};

TEST_F(RouterTest, FixedSegmentsWinAndMethodsAreCheckedOnTheWinningPath) {
    struct Case {
        std::string method, path;
        unsigned status;
        std::string body;
        std::string allow;
    };
    // The path picks the route before the method is looked at: DELETE /api/v1/plans/active is
    // refused with Allow "PUT", although /api/v1/plans/:id would take DELETE. A GET route also
    // answers HEAD. An empty last segment does not fill :id, and letter case in the path counts.
    // An empty allow column means the header is absent or empty.
    const Case cases[] = {
        {"GET", "/api/v1/songs/search", 200, "search", ""},
        {"GET", "/api/v1/songs/collections", 200, "collections", ""},
        {"GET", "/api/v1/songs/main", 200, "collection", ""},
        {"HEAD", "/api/v1/songs/main", 200, "collection", ""},
        {"PUT", "/api/v1/plans/active", 200, "active", ""},
        {"DELETE", "/api/v1/plans/active", 405, "", "PUT"},
        {"DELETE", "/api/v1/plans/p1", 200, "plan", ""},
        {"POST", "/api/v1/songs/search", 405, "", "GET,HEAD"},
        {"GET", "/api/v1/plans/", 200, "fallback", ""},
        {"GET", "/API/v1/songs/search", 200, "fallback", ""},
    };
    // Matched while handled, and with the plan the server made before reading the body.
    for (bool planned : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.method + " " + c.path + (planned ? " planned" : ""));
            auto r = req(c.method, c.path);
            auto res = planned ? router.handle(r, router.plan(c.method, c.path)) : router.handle(r);
            EXPECT_EQ(res.status, c.status);
            EXPECT_EQ(res.body, c.body);
            EXPECT_EQ(res.headers.get("Allow").value_or(""), c.allow);
        }
}

TEST_F(RouterTest, CapturesNamedSegments) {
    auto r = req("GET", "/api/v1/songs/main");
    auto res = router.handle(r);
    EXPECT_EQ(res.headers.get("X-Param-collectionId"), "main");
    auto planned = req("PUT", "/api/v1/plans/p7");
    res = router.handle(planned, router.plan("PUT", "/api/v1/plans/p7"));
    EXPECT_EQ(res.headers.get("X-Param-id"), "p7");
}

TEST_F(RouterTest, BodyLimitComesFromTheRouteBeforeTheBodyIsRead) {
    EXPECT_EQ(router.body_limit("POST", "/api/v1/assets/backgrounds/upload"), 512u * 1024 * 1024);
    // The limit belongs to path and method together: the same path with GET falls back to the
    // default.
    EXPECT_EQ(router.body_limit("GET", "/api/v1/assets/backgrounds/upload"), kDefaultBodyLimit);
    EXPECT_EQ(router.body_limit("POST", "/nowhere"), kDefaultBodyLimit);
}

// The layer added last runs first.
TEST_F(RouterTest, LayersWrapRoutesFallbackAndTheMethodRefusal) {
    std::vector<std::string> seen;
    router.layer([&](HttpRequest& r, const Handler& next) {
        seen.push_back("inner");
        return next(r);
    });
    router.layer([&](HttpRequest& r, const Handler& next) {
        seen.push_back("outer");
        auto res = next(r);
        res.headers.set("X-Outer", "1");
        return res;
    });
    // DELETE on the search path ends in the method refusal, since that route takes GET only, while
    // /elsewhere reaches the fallback; both must pass through the two layers.
    for (auto path : {"/api/v1/songs/search", "/elsewhere"}) {
        seen.clear();
        auto r = req("DELETE", path);
        auto res = router.handle(r);
        EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
        EXPECT_EQ(res.headers.get("X-Outer"), "1");
    }
}

}  // namespace
}  // namespace orvane::host::http
