#include "host/auth/auth.hpp"

#include <gtest/gtest.h>

#include "host/access/access_http_fixture.hpp"

namespace orvane::host::access_testing {
namespace {

// The scheme is matched without regard to case and must be followed by a space, not a tab. Further
// spaces around the token are dropped and inner ones kept: "bearer   abc  " gives "abc", while
// "Bearer a b" gives "a b". If nothing is left, as with "Bearer    ", there is no token, not an
// empty one. A control character or a non-ASCII byte voids the whole header.
TEST(BearerToken, OnlyTheBearerSchemeWithOneSpaceGivesAToken) {
    struct Case {
        std::optional<std::string> header;
        std::optional<std::string> token;
    };
    const Case cases[] = {
        {"Bearer abc", "abc"},
        {"BEARER abc", "abc"},
        {"bearer   abc  ", "abc"},
        {"bEaReR tok-admin", "tok-admin"},
        {"Bearer a b", "a b"},
        {"Token abc", std::nullopt},
        {"Bearer", std::nullopt},
        {"Bearer    ", std::nullopt},
        {"Bearer\tabc", std::nullopt},
        {" Bearer abc", std::nullopt},
        {"Bearerabc", std::nullopt},
        {"Bearer ab\x01", std::nullopt},
        {"Bearer t\xc3\xa9", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        http::Headers h;
        // The name is in lower case here and capitalised in the middleware tables; both spellings
        // must be found.
        if (c.header) h.add("authorization", *c.header);
        EXPECT_EQ(auth::bearer_token(h), c.token) << c.header.value_or("<none>");
    }
}

// The DEL byte makes the whole Host value count as missing; it is not stripped out to leave
// "localhost". The two Origin values are added in this order on purpose: a reader that took the
// last one would return the other origin.
TEST(CallerFacts, HeadersOutsideVisibleAsciiCountAsAbsentAndTheFirstValueWins) {
    http::Headers h;
    h.add("Host", "local\x7fhost");
    h.add("Origin", "http://localhost");
    h.add("Origin", "http://evil.example");
    auto owned = auth::CallerFactsOwned::from_request(h, http::PeerAddr{"::1", 5000});
    EXPECT_EQ(owned.host, std::nullopt);
    EXPECT_EQ(owned.origin, "http://localhost");
    EXPECT_EQ(owned.token, std::nullopt);
    ASSERT_TRUE(owned.peer);
    EXPECT_TRUE(owned.peer->is_loopback());
    // A peer without an address stays unknown. It must not turn into loopback, because a loopback
    // caller can be admin without a token.
    EXPECT_EQ(auth::CallerFactsOwned::from_request(h, http::PeerAddr{}).peer, std::nullopt);
}

// GoogleTest builds a new object for each test, so each one starts with a fresh service and
// router.
class MiddlewareTest : public ::testing::Test {
protected:
    AccessHttpFixture app;
};

TEST_F(MiddlewareTest, HoldsEachCallerToItsRole) {
    struct Case {
        const char* method;
        const char* path;
        std::string peer;
        std::vector<std::pair<std::string, std::string>> headers;
        unsigned status;
        std::string body;  // the role seen by the route, or the refusal
    };
    const std::string unauthorized = R"({"error":"unauthorized"})";
    const std::string admin_required = R"({"error":"forbidden","reason":"admin_required"})";
    const std::string read_only = R"({"error":"forbidden","reason":"read_only_role"})";
    auto bearer = [](const char* t) { return std::pair<std::string, std::string>{"Authorization", std::string("Bearer ") + t}; };
    const Case cases[] = {
        // Public paths pass without anyone, and without a role.
        {"GET", "/", kLanPeer, {}, 200, "client file"},
        {"GET", "/ws", kLanPeer, {bearer("bogus")}, 200, "client file"},
        {"GET", "/api/v1/info/", kLanPeer, {}, 401, unauthorized},
        // Paths under /api without a route still need a caller before the fallback.
        {"GET", "/api/v1/nothing", kLanPeer, {}, 401, unauthorized},
        {"GET", "/api/v1/nothing", kLanPeer, {bearer("tok-op")}, 404, R"({"error":"not_found"})"},
        // Admin paths.
        {"GET", "/api/v1/admin/clients", kLanPeer, {bearer("tok-admin")}, 200, "admin"},
        {"GET", "/api/v1/admin/clients", kLanPeer, {bearer("tok-op")}, 403, admin_required},
        {"DELETE", "/api/v1/admin/clients", kLanPeer, {bearer("tok-disp")}, 403, admin_required},
        {"GET", "/api/v1/admin/clients", kLanPeer, {}, 401, unauthorized},
        {"GET", "/api/v1/admin/clients", kLoopback, {{"Host", "localhost:4949"}}, 200, "admin"},
        // Display sessions read only.
        {"GET", "/api/v1/plans", kLanPeer, {bearer("tok-disp")}, 200, "display"},
        {"HEAD", "/api/v1/plans", kLanPeer, {bearer("tok-disp")}, 200, "display"},
        {"POST", "/api/v1/plans", kLanPeer, {bearer("tok-disp")}, 403, read_only},
        {"DELETE", "/api/v1/plans", kLanPeer, {bearer("tok-disp")}, 403, read_only},
        {"POST", "/api/v1/plans", kLanPeer, {bearer("tok-op")}, 200, "operator"},
        // The host computer without a token.
        {"POST", "/api/v1/plans", kLoopback, {{"Host", "LOCALHOST."}}, 200, "admin"},
        {"GET", "/api/v1/plans", kLoopback, {{"Host", "app.localhost"}}, 200, "admin"},
        {"GET", "/api/v1/plans", kLoopback, {{"Host", "192.168.1.20:4949"}}, 200, "admin"},
        {"GET", "/api/v1/plans", kLoopback, {{"Host", "[::1]:4949"}}, 200, "admin"},
        {"GET", "/api/v1/plans", "::1", {}, 200, "admin"},
        {"GET", "/api/v1/plans", kLoopback, {{"Host", "example.org"}}, 401, unauthorized},
        {"GET", "/api/v1/plans", kLoopback, {{"Host", "localhost:abc"}}, 401, unauthorized},
        {"GET", "/api/v1/plans", kLoopback, {{"Origin", "http://localhost:5173"}}, 200, "admin"},
        {"GET", "/api/v1/plans", kLoopback, {{"Origin", "tauri://localhost"}}, 200, "admin"},
        {"GET", "/api/v1/plans", kLoopback, {{"Origin", "http://[::1]:8080"}}, 200, "admin"},
        {"GET", "/api/v1/plans", kLoopback, {{"Origin", "null"}}, 401, unauthorized},
        {"GET", "/api/v1/plans", kLoopback, {{"Origin", "http://192.168.1.20:4949"}}, 401, unauthorized},
        {"GET", "/api/v1/plans", kLoopback, {{"Origin", "tauri://tauri.localhost"}}, 401, unauthorized},
        {"GET", "/api/v1/plans", kLoopback, {{"Origin", "http://localhost@evil.example"}}, 401, unauthorized},
        // A malformed Host header counts as absent, a malformed Authorization as no token.
        {"GET", "/api/v1/plans", kLoopback, {{"Host", "ex\x01mple.org"}}, 200, "admin"},
        {"GET", "/api/v1/plans", kLoopback, {{"Authorization", "Token tok-op"}}, 200, "admin"},
        // A token is judged alone: unknown is refused even from the host computer.
        {"GET", "/api/v1/plans", kLoopback, {bearer("tok-nobody")}, 401, unauthorized},
        {"GET", "/api/v1/plans", kLoopback, {bearer("tok-op")}, 200, "operator"},
        {"GET", "/api/v1/plans", kLanPeer, {{"Host", "localhost"}, {"Origin", "http://localhost"}}, 401, unauthorized},
        {"GET", "/api/v1/plans", "", {{"Host", "localhost"}}, 401, unauthorized},
    };
    for (const auto& c : cases) {
        auto res = app.handle(request(c.method, c.path, c.peer, c.headers));
        std::string label = std::string(c.method) + " " + c.path + " from " + c.peer;
        for (const auto& [k, v] : c.headers) label += " " + k + ": " + v;
        EXPECT_EQ(res.status, c.status) << label;
        // The body of the HEAD row names the role a GET would report and is not compared. The row
        // still proves that a display session may send HEAD, which the GET route answers.
        if (c.method != std::string("HEAD")) {
            EXPECT_EQ(res.body, c.body) << label;
        }
        if (c.status == 401 || c.status == 403) {
            EXPECT_EQ(res.headers.get("Content-Type"), "application/json") << label;
        }
    }
}

// The caller is on the LAN and sends no token, so this request would get 401 if it reached the
// middleware. The 200 with an empty body shows that the CORS layer answered it alone.
TEST_F(MiddlewareTest, PreflightIsAnsweredBeforeTheMiddleware) {
    auto res = app.handle(request("OPTIONS", "/api/v1/plans", kLanPeer,
                                  {{"Origin", "http://localhost:3000"}, {"Access-Control-Request-Method", "POST"}}));
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, "");
    EXPECT_EQ(res.headers.get("access-control-allow-origin"), "http://localhost:3000");
    EXPECT_EQ(res.headers.get("access-control-allow-methods"), "*");
    EXPECT_EQ(res.headers.get("access-control-allow-headers"), "*");
    EXPECT_EQ(res.headers.get("vary"), "origin, access-control-request-method, access-control-request-headers");
    // Browsers act on these headers when they are present, so each must be missing altogether.
    for (const char* absent : {"access-control-allow-credentials", "access-control-max-age",
                               "access-control-expose-headers", "access-control-allow-private-network"})
        EXPECT_FALSE(res.headers.has(absent)) << absent;
}

// An origin that is not allowed does not change the status: an OPTIONS request still gets 200, and
// the missing allow-origin header is what makes the browser refuse. An empty or malformed Origin
// is treated like none, so the header is left out, not sent empty.
TEST_F(MiddlewareTest, CorsEchoesOnlyAllowedOriginsAndAlwaysVaries) {
    struct Case {
        const char* method;
        std::optional<std::string> origin;
        std::optional<std::string> echoed;
    };
    const Case cases[] = {
        {"OPTIONS", std::nullopt, std::nullopt},
        {"OPTIONS", "http://192.168.1.20:4949", std::nullopt},
        {"OPTIONS", "", std::nullopt},
        {"OPTIONS", "http://localhost\x01", std::nullopt},
        {"GET", "http://localhost:5173", "http://localhost:5173"},
        {"GET", "https://tauri.localhost", "https://tauri.localhost"},
        {"GET", "http://evil.example", std::nullopt},
        {"GET", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The token lets the GET rows reach the route. Without it they would end in 401 and the
        // common check for 200 could not hold.
        std::vector<std::pair<std::string, std::string>> headers = {{"Authorization", "Bearer tok-op"}};
        if (c.origin) headers.emplace_back("Origin", *c.origin);
        auto res = app.handle(request(c.method, "/api/v1/plans", kLanPeer, headers));
        auto label = std::string(c.method) + " " + c.origin.value_or("<none>");
        EXPECT_EQ(res.status, 200) << label;
        EXPECT_EQ(res.headers.get("access-control-allow-origin"), c.echoed) << label;
        // Needed even where no origin is echoed, since a cache could otherwise hand an answer made
        // for one origin to another.
        EXPECT_TRUE(res.headers.has("vary")) << label;
        // The list of methods belongs to the preflight answer and must not appear on a GET.
        EXPECT_EQ(res.headers.has("access-control-allow-methods"), c.method == std::string("OPTIONS")) << label;
    }
    // Refusals of the middleware pass the CORS layer too, so a browser can read them.
    auto refused = app.handle(request("GET", "/api/v1/plans", kLanPeer, {{"Origin", "http://localhost"}}));
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.headers.get("access-control-allow-origin"), "http://localhost");
}

}  // namespace
}  // namespace orvane::host::access_testing
