/*
 * Tests the info and pairing routes through the fixture's router, together with the helpers that
 * work out the address shown to other devices. Pairing runs in steps: the body is checked first,
 * then the attempt is counted for the caller's address, then the PIN or key leads to a session or
 * to a wait for approval. The tests take the PIN and key from the service itself and use the fake
 * clock, so limits and expiry times come out exact.
 */
#include "host/routes/system_routes.hpp"

#include <gtest/gtest.h>

#include "host/access/access_http_fixture.hpp"

namespace orvane::host::access_testing {
namespace {

// A new fixture for each test also means new failure counts. With a shared one, the lock reached
// in one test would refuse pairing from the same LAN address in the next.
class SystemRoutesTest : public ::testing::Test {
protected:
    AccessHttpFixture app;
};

// No token is sent, so both paths must be public. The body is compared as text, which fixes the
// alphabetical order of the keys as well as their values. The two clients have different ids and
// give activeClients 2.
TEST_F(SystemRoutesTest, InfoAnswersTheSameSortedObjectOnBothPaths) {
    realtime::ClientInfo one;
    one.id = "conn-1";
    app.clients->register_client(one);
    realtime::ClientInfo two;
    two.id = "conn-2";
    app.clients->register_client(two);
    for (const char* path : {"/api/info", "/api/v1/info"}) {
        auto res = app.handle(request("GET", path, kLanPeer, {{"Host", "192.168.1.20:4949"}}));
        EXPECT_EQ(res.status, 200) << path;
        EXPECT_EQ(res.headers.get("Content-Type"), "application/json") << path;
        EXPECT_EQ(res.body,
                  R"({"activeClients":2,"lanAddress":"192.168.1.20:4949","name":"Hall server",)"
                  R"("serverId":"srv-1","status":"online","version":"9.9.9"})")
            << path;
    }
}

TEST(LanAddress, UsesTheHostHeaderUnlessItNamesLoopback) {
    auto routed = [] { return std::optional<std::string>("192.168.1.20"); };
    auto none = [] { return std::optional<std::string>(); };
    struct Case {
        std::optional<std::string> host;
        bool has_route;
        std::uint16_t port;
        const char* expected;
    };
    const Case cases[] = {
        {"192.168.1.20:4949", true, 4949, "192.168.1.20:4949"},
        {"tablet-hall", true, 4949, "tablet-hall"},
        {"LOCALHOST", true, 4949, "LOCALHOST"},
        {"localhost.", true, 4949, "localhost."},
        {"[::1]:4949", true, 4949, "[::1]:4949"},
        {"localhost:4949", true, 4949, "192.168.1.20:4949"},
        {"127.0.0.1:8080", true, 4949, "192.168.1.20:4949"},
        {"", true, 4949, "192.168.1.20:4949"},
        {":80", true, 4949, "192.168.1.20:4949"},
        {std::nullopt, true, 8080, "192.168.1.20:8080"},
        {"hall\x01", true, 4949, "192.168.1.20:4949"},
        {"localhost:4949", false, 4949, "127.0.0.1:4949"},
    };
    for (const auto& c : cases) {
        http::Headers h;
        if (c.host) h.add("Host", *c.host);
        // Wrapping both lambdas in std::function gives the two arms of the conditional one type.
        EXPECT_EQ(routes::lan_address(h, c.port, c.has_route ? std::function(routed) : std::function(none)), c.expected)
            << c.host.value_or("<none>");
    }
}

// This reads the real network setup of the machine running the test, so it checks the kind of
// address and not its value. Addresses in 169.254 are link-local, which a computer assigns to
// itself when it gets no other.
TEST(LocalIp, IsAnIpv4AddressThatOtherComputersCouldReach) {
    auto ip = routes::get_local_ip();
    // A machine without a network is no failure of the code, so the test is skipped.
    if (!ip) GTEST_SKIP() << "no IPv4 route on this computer";
    auto parsed = domain::access::parse_ipv4(*ip);
    ASSERT_TRUE(parsed) << *ip;
    EXPECT_FALSE(parsed->is_loopback()) << *ip;
    EXPECT_FALSE(ip->starts_with("169.254.")) << *ip;
    EXPECT_NE(*ip, "0.0.0.0");
}

// The port is changed after the router was built. As Host names localhost, its 4949 is ignored and
// the 8080 can come from the callback alone, which shows that the port is not fixed at
// construction.
TEST_F(SystemRoutesTest, InfoPortFollowsTheListeningPort) {
    app.port = 8080;
    auto res = app.handle(request("GET", "/api/v1/info", kLoopback, {{"Host", "localhost:4949"}}));
    EXPECT_EQ(body_of(res)["lanAddress"], "192.168.1.20:8080");
}

TEST_F(SystemRoutesTest, PairingWithThePinIssuesASession) {
    struct Case {
        const char* client_type;
        const char* role;
    };
    // The client type is matched exactly: "display" gives the display role, while "Display" and a
    // missing type both give operator.
    for (const auto& c : {Case{"display", "display"}, Case{"Display", "operator"}, Case{nullptr, "operator"}}) {
        // The PIN is asked for again in each round, so the test does not rely on one PIN lasting
        // through several pairings. A null deviceId is accepted.
        http::Json body = {{"pinCode", app.pin()}, {"deviceName", "Tablet"}, {"deviceId", nullptr}};
        if (c.client_type) body["clientType"] = c.client_type;
        auto res = app.handle(json_post("/api/v1/pairing/verify", body.dump()));
        ASSERT_EQ(res.status, 200) << res.body;
        auto json = body_of(res);
        std::string token = json["authToken"];
        // The token is taken from the answer and put back into the expected text. This pins the
        // rest of the body exactly, while the token is checked by its prefix and by use.
        EXPECT_EQ(res.body, R"({"approved":true,"authToken":")" + token + R"(","role":")" + c.role + R"(","success":true})");
        EXPECT_TRUE(token.starts_with("token-"));
        // The new token works at once.
        auto plans = app.handle(request("GET", "/api/v1/plans", kLanPeer, {{"Authorization", "Bearer " + token}}));
        EXPECT_EQ(plans.body, c.role);
    }
}

// The steps share one address and the clock stands still, so their order is the test. Three
// failures get a plain 401, and the PIN that is wrong, empty or missing makes no difference. The
// fourth attempt is over the rate and must wait 5 seconds; the fifth sets the lock of 900 seconds.
// The sixth has the right PIN and is still refused, with a message of its own.
TEST_F(SystemRoutesTest, FailuresAreLimitedPerAddressUpToALockThatRefusesTheRightPin) {
    struct Step {
        std::string body;
        unsigned status;
        const char* error;
        std::optional<int> retry_after;
        const char* message;
    };
    const char* invalid = "Неверный PIN-код или ключ сопряжения";
    const std::vector<Step> steps = {
        {"{}", 401, "invalid_credentials", std::nullopt, invalid},
        {R"({"pinCode":"000000"})", 401, "invalid_credentials", std::nullopt, invalid},
        {R"({"pinCode":""})", 401, "invalid_credentials", std::nullopt, invalid},
        {"{}", 429, "rate_limited", 5, "Слишком много попыток в минуту. Подождите."},
        {"{}", 429, "too_many_attempts", 900, "Слишком много неверных попыток. Заблокировано на 15 минут."},
        {R"({"pinCode":")" + app.pin() + R"("})", 429, "too_many_attempts", 900,
         "Слишком много неверных попыток. Повторите позже."},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& s = steps[i];
        auto res = app.handle(json_post("/api/v1/pairing/verify", s.body));
        EXPECT_EQ(res.status, s.status) << "step " << i;
        auto json = body_of(res);
        EXPECT_EQ(json["error"], s.error) << "step " << i;
        EXPECT_EQ(json["message"], s.message) << "step " << i;
        // Without a wait the field must be left out, not sent as null or zero.
        if (s.retry_after) {
            EXPECT_EQ(json["retryAfter"], *s.retry_after) << "step " << i;
        } else {
            EXPECT_FALSE(json.contains("retryAfter")) << "step " << i;
        }
    }
    // The lock counts down from when it was set, and asking again does not extend it: 900 less 100
    // leaves 800.
    app.clock->advance_seconds(100);
    auto later = app.handle(json_post("/api/v1/pairing/verify", R"({"pinCode":")" + app.pin() + R"("})"));
    EXPECT_EQ(body_of(later)["retryAfter"], 800);
    // Another address, and callers without one, are counted apart.
    auto other = app.handle(json_post("/api/v1/pairing/verify", R"({"pinCode":")" + app.pin() + R"("})", "10.0.0.7"));
    EXPECT_EQ(other.status, 200);
    auto no_peer = app.handle(json_post("/api/v1/pairing/verify", "{}", ""));
    EXPECT_EQ(no_peer.status, 401);
}

// The three statuses mark three stages. A missing or wrong content type gives 415 even though the
// body is good JSON, text that does not parse gives 400, and valid JSON of the wrong shape gives
// 422. A name given twice falls in the last group; neither value is picked.
TEST_F(SystemRoutesTest, RefusedBodiesChangeNothingAndAreNotCounted) {
    struct Case {
        const char* label;
        std::optional<std::string> content_type;
        std::string body;
        unsigned status;
    };
    const Case cases[] = {
        {"no content type", std::nullopt, R"({"pinCode":"000000"})", 415},
        {"text content type", "text/plain", R"({"pinCode":"000000"})", 415},
        {"not JSON", "application/json", R"({"pinCode":)", 400},
        {"empty body", "application/json", "", 400},
        {"PIN as a number", "application/json", R"({"pinCode":123456})", 422},
        {"key as an object", "application/json", R"({"pairingKey":{}})", 422},
        {"name given twice", "application/json", R"({"deviceName":"a","deviceName":"b"})", 422},
        {"array body", "application/json", "[]", 422},
    };
    // All of these come from one address, far more than the three failures allowed before a 429,
    // so counting them would show in the requests after the loop.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            auto r = request("POST", "/api/v1/pairing/verify", kLanPeer);
            if (c.content_type) r.headers.add("Content-Type", *c.content_type);
            r.body = c.body;
            auto res = app.handle(std::move(r));
            EXPECT_EQ(res.status, c.status) << c.label;
            // These refusals are plain text, unlike the JSON errors for a wrong PIN. Comparing the
            // prefix leaves room for a charset.
            EXPECT_TRUE(res.headers.get("Content-Type")->starts_with("text/plain")) << c.label;
        }
    }
    EXPECT_EQ(app.repo->session_saves, 0);
    // Sixteen refused bodies, and still the first real failure is a plain 401.
    auto res = app.handle(json_post("/api/v1/pairing/verify", "{}"));
    EXPECT_EQ(res.status, 401);
    EXPECT_EQ(app.handle(json_post("/api/v1/pairing/verify", R"({"pinCode":")" + app.pin() + R"("})")).status, 200);
}

// Builds its own fixture, since approval has to be switched on in the constructor. With it on, a
// right PIN gives 202 with no token and saves no session, while the pairing key gives a session at
// once.
TEST(PairingApproval, PinAloneWaitsWhileTheKeyPasses) {
    AccessHttpFixture app(true);
    auto pending = app.handle(json_post("/api/v1/pairing/verify", R"({"pinCode":")" + app.pin() + R"("})"));
    EXPECT_EQ(pending.status, 202);
    EXPECT_EQ(pending.body,
              R"({"message":"Подтвердите подключение на экране сервера","status":"pending_approval","success":true})");
    EXPECT_EQ(app.repo->session_saves, 0);

    // The key is asked for as a loopback caller without a token, the same way the fixture gets the
    // PIN.
    auto key = app.access->pairing_session({{}, {}, {}, domain::access::parse_ip_address(kLoopback)})->pairing_key;
    auto approved = app.handle(json_post("/api/v1/pairing/verify", R"({"pairingKey":")" + key + R"("})"));
    EXPECT_EQ(approved.status, 200);
    EXPECT_EQ(body_of(approved)["role"], "operator");
}

// The host computer needs no token here, and an admin may ask from the LAN. Operator and display
// sessions are known callers and get 403; a caller without a token gets 401.
TEST_F(SystemRoutesTest, PairingSecretsGoToTheHostAndAdminsOnly) {
    struct Case {
        std::string peer;
        std::vector<std::pair<std::string, std::string>> headers;
        unsigned status;
    };
    const Case cases[] = {
        {kLoopback, {{"Host", "localhost:4949"}}, 200},
        {kLanPeer, {{"Authorization", "Bearer tok-admin"}}, 200},
        {kLanPeer, {{"Authorization", "Bearer tok-op"}}, 403},
        {kLanPeer, {{"Authorization", "Bearer tok-disp"}}, 403},
        {kLanPeer, {}, 401},
    };
    for (const auto& c : cases) {
        auto res = app.handle(request("GET", "/api/v1/pairing/session", c.peer, c.headers));
        EXPECT_EQ(res.status, c.status) << c.peer;
        if (c.status == 200) {
            auto json = body_of(res);
            // The fake clock does not move during the test, so the expiry is exactly 600'000 past
            // its current value.
            EXPECT_EQ(res.body, R"({"expiresAt":)" + std::to_string(app.clock->now + 600'000) + R"(,"pairingKey":")" +
                                    std::string(json["pairingKey"]) + R"(","pinCode":"123456"})");
            EXPECT_TRUE(std::string(json["pairingKey"]).starts_with("pk_"));
        } else if (c.status == 403) {
            EXPECT_EQ(res.body, R"({"error":"forbidden","reason":"admin_required"})");
        }
    }
}

// The right PIN leads to a new session, and saving it throws. The exception must not leave the
// router: it becomes a 500 whose message is the exception's text. The fixture's repository does
// not throw like this, so the service is put together by hand.
TEST(BlockingError, FailureOfTheServiceCallIsA500WithItsText) {
    struct ThrowingRepository final : app::access::DeviceRepository {
        app::access::SessionMap load_sessions() override { return {}; }
        void save_sessions(const app::access::SessionMap&) override { throw std::runtime_error("disk gone"); }
        app::access::MonitorMap load_monitors() override { return {}; }
        void save_monitors(const app::access::MonitorMap&) override {}
    };
    auto access = std::make_shared<app::access::AccessService>(
        std::make_shared<FakeClock>(), std::make_shared<CountingSecrets>(), std::make_shared<ThrowingRepository>(),
        std::make_shared<RecordingPublisher>(), app::access::SessionMap{}, false);
    // Only the service is set and no layers are added, which is enough because pairing needs no
    // caller's role.
    routes::SystemRouteDeps deps;
    deps.access = access;
    auto router = routes::system_routes(std::move(deps));
    // This is the PIN that the counting fake hands out, as the session test above also expects.
    auto req = json_post("/api/v1/pairing/verify", R"({"pinCode":"123456"})");
    auto res = router.handle(req);
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.body, R"({"error":"blocking_task_failed","message":"disk gone"})");
}

}  // namespace
}  // namespace orvane::host::access_testing
