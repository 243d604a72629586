// Access through the running server: who may call what, pairing with and without approval,
// the attempt limiter, CORS around every answer, the info answer and the device file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/e2e_calls.hpp"
#include "support/http_client.hpp"
#include "support/server_process.hpp"

namespace orvane::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Refusals are compared as whole strings, so key order and spacing are part of what clients can
// rely on.
const std::string kUnauthorized = R"({"error":"unauthorized"})";
const std::string kAdminRequired = R"({"error":"forbidden","reason":"admin_required"})";
const std::string kReadOnly = R"({"error":"forbidden","reason":"read_only_role"})";
const std::string kNotFound = R"({"error":"not_found"})";

// Methods that normally carry no JSON go out as a plain request; the others go through send_json.
// Note that the body comes last here but before the headers there.
Reply call(std::uint16_t port, const std::string& method, const std::string& path, const Headers& headers,
           const std::string& body = "") {
    if (method == "GET" || method == "HEAD" || method == "OPTIONS") return request(port, Call{method, path, headers, body});
    return send_json(port, method, path, body, headers);
}

// Pairs as a remote device without a token, so a success also shows that pairing needs no earlier
// session.
Reply pair(std::uint16_t port, const json& body) {
    return send_json(port, "POST", "/api/v1/pairing/verify", body.dump(), remote());
}

// Every test gets its own fixture object and with it its own server process, so attempts counted
// by the limiter in one test cannot disturb another. When SetUp fails, the test body is skipped
// but TearDown still runs, so stop must cope with a server that did not start.
class AccessServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output(); }
    void TearDown() override { stop(server); }

    Reply call(const std::string& method, const std::string& path, const Headers& headers,
               const std::string& body = "") {
        // The qualified name is needed: inside the class the plain name finds this member, which
        // hides the free function.
        return orvane::test::call(server.port(), method, path, headers, body);
    }
    // The pairing secrets as the host computer's own browser reads them.
    json secrets() {
        auto r = get(server.port(), "/api/v1/pairing/session");
        EXPECT_EQ(r.status, 200u) << r.body;
        // With exceptions turned off, a malformed body yields a discarded value here instead of
        // throwing.
        return json::parse(r.body, nullptr, false);
    }
    Reply reset(const std::string& body) {
        return send_json(server.port(), "POST", "/api/v1/test/reset", body, {{"Authorization", "Bearer " + kAdminToken}});
    }

    // The variable switches on test mode, in which the fixture tokens for admin, operator and
    // display are accepted.
    ServerProcess server{Env{{"ORVANE_TEST_ENDPOINTS", "1"}}};
};

TEST_F(AccessServer, EachCallerMeetsThePolicyOfEachPathClass) {
    struct Caller {
        const char* name;
        Headers headers;
    };
    // The order is shared with the by_caller lists below. The host sends no headers at all and is
    // known by its loopback connection. The last caller connects from the same place, but its
    // unknown token gets it refused instead of falling back to the host's rights.
    const std::vector<Caller> callers = {
        {"host", {}},
        {"remote without token", remote()},
        {"remote admin", remote(kAdminToken)},
        {"remote operator", remote(kOperatorToken)},
        {"remote display", remote(kDisplayToken)},
        {"host with unknown token", {{"Authorization", "Bearer not-a-session"}}},
    };
    struct Expect {
        unsigned status;
        std::optional<std::string> body;
    };
    // Without a body only the status is compared, which suits answers whose content is not the
    // concern of this test.
    const Expect ok{200, std::nullopt};
    const Expect unauthorized{401, kUnauthorized};
    const Expect admin_required{403, kAdminRequired};
    const Expect read_only{403, kReadOnly};
    const Expect not_found{404, kNotFound};
    // A restart request that passes the access rules ends in this conflict, so the row can tell
    // admitted callers from refused ones while the server keeps running.
    const Expect not_supervised{409, R"({"error":"not_supervised"})"};
    struct Row {
        std::string method;
        std::string path;
        std::string body;
        std::vector<Expect> by_caller;  // in the order of `callers`
    };
    // Reading one row: for PUT settings the host, the admin and the operator pass, the display is
    // refused as read-only, and the two callers without a valid identity get 401. The display may
    // still read the live state, since its limit concerns writing.
    const std::vector<Row> rows = {
        {"GET", "/api/v1/info", "", {ok, ok, ok, ok, ok, ok}},
        {"GET", "/overlay/lower-third", "", {ok, ok, ok, ok, ok, ok}},
        {"GET", "/", "", {ok, ok, ok, ok, ok, ok}},
        {"GET", "/api/v1/live", "", {ok, unauthorized, ok, ok, ok, unauthorized}},
        {"POST", "/api/v1/control/live", R"({"action":"show"})", {ok, unauthorized, ok, ok, read_only, unauthorized}},
        {"PUT", "/api/v1/settings", "{}", {ok, unauthorized, ok, ok, read_only, unauthorized}},
        {"GET", "/api/v1/pairing/session", "", {ok, unauthorized, ok, admin_required, admin_required, unauthorized}},
        {"GET", "/api/v1/admin/clients", "", {ok, unauthorized, ok, admin_required, admin_required, unauthorized}},
        // A display writing to an admin path is refused as a non-admin first.
        {"POST", "/api/v1/server/restart", "",
         {not_supervised, unauthorized, not_supervised, admin_required, admin_required, unauthorized}},
        // Without the slash the path is not admin-only: any caller reaches the JSON 404.
        {"GET", "/api/v1/admin", "", {not_found, unauthorized, not_found, not_found, not_found, unauthorized}},
        {"GET", "/api/v1/info/", "", {not_found, unauthorized, not_found, not_found, not_found, unauthorized}},
    };
    for (const auto& row : rows) {
        // The index ties a caller to its expected answer, so a new caller needs one more entry in
        // every row; a shorter list would be read past its end.
        for (std::size_t i = 0; i < callers.size(); ++i) {
            SCOPED_TRACE(row.method + " " + row.path + " by " + callers[i].name);
            auto r = call(row.method, row.path, callers[i].headers, row.body);
            EXPECT_EQ(r.status, row.by_caller[i].status) << r.body;
            if (row.by_caller[i].body) {
                EXPECT_EQ(r.body, *row.by_caller[i].body);
                EXPECT_EQ(r.header("Content-Type"), "application/json");
            }
        }
    }
    // None of the requests above, the restart included, may have ended the process.
    EXPECT_TRUE(server.running());
}

TEST_F(AccessServer, TheHostIsKnownByItsHeadersAndATokenIsJudgedAlone) {
    struct Case {
        Headers headers;
        unsigned status;
    };
    const std::vector<Case> cases = {
        {{}, 200},
        {{{"Host", "localhost:4949"}}, 200},
        {{{"Host", "[::1]:4949"}}, 200},
        {{{"Host", "192.168.1.20:4949"}}, 200},  // looks local; the peer is what must be loopback
        {{kRemoteHost}, 401},
        {{{"Host", "localhost:abc"}}, 401},
        {{{"Origin", "http://localhost:5173"}}, 200},
        {{{"Origin", "tauri://localhost"}}, 200},
        {{{"Origin", "http://192.168.1.20:4949"}}, 401},
        {{{"Origin", "null"}}, 401},
        {{{"Authorization", "Bearer not-a-session"}}, 401},
        {{{"Authorization", "Token not-a-session"}}, 200},  // no bearer token at all: the host
        {{kRemoteHost, {"Authorization", "bearer   " + kOperatorToken + "  "}}, 200},
    };
    for (const auto& c : cases) {
        // The cases have no names, so their headers serve as the label of a failure.
        std::string label;
        for (const auto& [k, v] : c.headers) label += k + ": " + v + "; ";
        SCOPED_TRACE(label);
        EXPECT_EQ(get(server.port(), "/api/v1/live", c.headers).status, c.status);
    }
}

TEST_F(AccessServer, PairingByPinOrKeyWithAndWithoutApproval) {
    auto s = secrets();
    const std::string pin = s["pinCode"], key = s["pairingKey"];
    // The secrets are not known beforehand, so only their form can be checked.
    EXPECT_TRUE(has_shape(pin, "999999")) << pin;
    EXPECT_TRUE(has_shape(key, "pk_" + std::string(64, 'f'))) << key;
    auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
    // The secrets expire ten minutes (600'000 ms) after they were issued. The tolerance of five
    // seconds covers the time between the server's start and the clock reading above.
    EXPECT_NEAR(s["expiresAt"].get<double>(), static_cast<double>(now_ms + 600'000), 5'000.0);

    struct Case {
        const char* label;
        json body;
        unsigned status;
        // Null marks a case that must wait for approval and so issues no session.
        const char* role;  // of the issued session
    };
    // Approval is off here, yet the device name "New Operator" still has to wait when it comes
    // with a PIN; the key lets the same name through. The client type is compared exactly, so
    // "Display" in capitals gets the default role of operator.
    const std::vector<Case> open = {
        {"PIN, display", {{"pinCode", pin}, {"clientType", "display"}, {"deviceName", "Hall"}}, 200, "display"},
        {"PIN, Display in capitals", {{"pinCode", pin}, {"clientType", "Display"}}, 200, "operator"},
        {"key alone", {{"pairingKey", key}}, 200, "operator"},
        {"PIN, New Operator waits", {{"pinCode", pin}, {"deviceName", "New Operator"}}, 202, nullptr},
        {"key, New Operator", {{"pairingKey", key}, {"deviceName", "New Operator"}}, 200, "operator"},
    };
    // A later case overwrites the token of an earlier one with the same role, so the checks after
    // the loop use the last session issued for each role.
    std::map<std::string, std::string> issued;  // role -> token
    for (const auto& c : open) {
        SCOPED_TRACE(c.label);
        auto r = pair(server.port(), c.body);
        ASSERT_EQ(r.status, c.status) << r.body;
        auto j = json::parse(r.body);
        if (c.role) {
            // The exact key list also proves that the answer carries nothing else, such as a
            // status or a message.
            EXPECT_EQ(written_keys(r.body), (std::vector<std::string>{"approved", "authToken", "role", "success"}));
            EXPECT_EQ(j["approved"], true);
            EXPECT_EQ(j["role"], c.role);
            std::string token = j["authToken"];
            EXPECT_TRUE(has_shape(token, "token-ffffffff-ffff-4fff-ffff-ffffffffffff"))
                << token;
            issued[c.role] = token;
        } else {
            EXPECT_EQ(r.body,
                      R"({"message":"Подтвердите подключение на экране сервера","status":"pending_approval","success":true})");
        }
    }
    // The issued sessions are ordinary callers with their roles.
    EXPECT_EQ(call("POST", "/api/v1/control/live", remote(issued["display"]), R"({"action":"show"})").body, kReadOnly);
    EXPECT_EQ(call("POST", "/api/v1/control/live", remote(issued["operator"]), R"({"action":"show"})").status, 200u);
    // Pairing by key makes an operator, not an admin, so the admin paths stay closed to it.
    EXPECT_EQ(call("GET", "/api/v1/admin/clients", remote(issued["operator"])).body, kAdminRequired);

    // The reset's body turns approval on and sets the PIN; the pairing key is kept.
    ASSERT_EQ(reset(R"({"pinCode":"246810","requireApproval":true})").status, 200u);
    EXPECT_EQ(secrets()["pinCode"], "246810");
    EXPECT_EQ(secrets()["pairingKey"], key);
    // No case gives a device name, so the wait in the first one comes from the approval setting
    // alone. Adding the key to the PIN lifts it, and the client type still decides the role.
    const std::vector<Case> approval = {
        {"PIN alone waits", {{"pinCode", "246810"}}, 202, nullptr},
        {"key passes", {{"pairingKey", key}}, 200, "operator"},
        {"PIN and key pass", {{"pinCode", "246810"}, {"pairingKey", key}, {"clientType", "display"}}, 200, "display"},
    };
    for (const auto& c : approval) {
        SCOPED_TRACE(c.label);
        auto r = pair(server.port(), c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.role) EXPECT_EQ(json::parse(r.body)["role"], c.role);
    }
    // The sessions issued before the reset are gone with it.
    EXPECT_EQ(get(server.port(), "/api/v1/live", remote(issued["operator"])).status, 401u);
}

TEST(AccessApproval, TheRuleIsReadFromTheSettingsFileAtStartUp) {
    ServerProcess server;
    // The file has to exist before start, because the rule is read at start-up. No test mode is
    // needed, as the reset call is not used here.
    write_file(server.data_dir() / "settings.json", R"({"requireApproval": true})");
    ASSERT_TRUE(server.start()) << server.output();
    auto s = json::parse(get(server.port(), "/api/v1/pairing/session").body);
    EXPECT_EQ(pair(server.port(), {{"pinCode", s["pinCode"]}}).status, 202u);
    EXPECT_EQ(pair(server.port(), {{"pairingKey", s["pairingKey"]}}).status, 200u);
    stop(server);
}

TEST_F(AccessServer, TheLimiterRateLimitsThenLocksOutEvenTheRightPin) {
    // Sets a known PIN, so that the wrong ones below are surely wrong and the last step surely
    // right.
    ASSERT_EQ(reset(R"({"pinCode":"135790"})").status, 200u);
    const char* invalid = "Неверный PIN-код или ключ сопряжения";
    struct Step {
        json body;
        unsigned status;
        const char* error;
        const char* message;
        std::optional<int> retry_after;
    };
    // An empty body, a wrong PIN and a wrong key use up the same allowance: after three of them
    // the fourth attempt is told to wait 5 seconds. The fifth brings the lock of 900 seconds, and
    // from then on the right PIN is refused as well, with a slightly different message.
    const std::vector<Step> steps = {
        {json::object(), 401, "invalid_credentials", invalid, std::nullopt},
        {{{"pinCode", "000000"}}, 401, "invalid_credentials", invalid, std::nullopt},
        {{{"pairingKey", "pk_0"}}, 401, "invalid_credentials", invalid, std::nullopt},
        {{{"pinCode", "000000"}}, 429, "rate_limited", "Слишком много попыток в минуту. Подождите.", 5},
        {{{"pinCode", "000000"}}, 429, "too_many_attempts", "Слишком много неверных попыток. Заблокировано на 15 минут.", 900},
        {{{"pinCode", "135790"}}, 429, "too_many_attempts", "Слишком много неверных попыток. Повторите позже.", 900},
    };
    // The steps depend on each other: each answer follows from the attempts before it, so they
    // must run in this order against one server.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("attempt " + std::to_string(i + 1));
        const auto& s = steps[i];
        auto r = pair(server.port(), s.body);
        EXPECT_EQ(r.status, s.status) << r.body;
        auto j = json::parse(r.body);
        EXPECT_EQ(j["error"], s.error);
        EXPECT_EQ(j["message"], s.message);
        if (s.retry_after) {
            // The lock's remaining time is rounded up: 900 until a whole second has passed.
            EXPECT_LE(j["retryAfter"].get<int>(), *s.retry_after);
            // Together with the upper bound this demands exactly 5 for the rate limit, while the
            // lock may already have dropped to 899.
            EXPECT_GE(j["retryAfter"].get<int>(), *s.retry_after == 900 ? 899 : 5);
        } else {
            EXPECT_FALSE(j.contains("retryAfter"));
        }
    }
    // The reset clears the limiter.
    ASSERT_EQ(reset(R"({"pinCode":"135790"})").status, 200u);
    EXPECT_EQ(pair(server.port(), {{"pinCode", "135790"}}).status, 200u);
}

TEST_F(AccessServer, CorsWrapsEveryAnswerPreflightsNeedNoCaller) {
    struct Case {
        std::string method;
        std::string path;
        Headers headers;
        unsigned status;
        // Empty means that the allow-origin header must be missing, not that it goes unchecked.
        std::optional<std::string> echoed;
    };
    const std::string allowed = "http://localhost:3000";
    // A foreign origin is not refused by status: its preflight and its GET of the public info both
    // answer 200, only without the allow-origin header, and it is the browser that then withholds
    // the answer. A preflight for an admin path needs no token, since browsers send none with it.
    const std::vector<Case> cases = {
        {"OPTIONS", "/api/v1/plans", remote(), 200, std::nullopt},
        {"OPTIONS", "/api/v1/plans", {kRemoteHost, {"Origin", allowed}, {"Access-Control-Request-Method", "POST"}}, 200, allowed},
        {"OPTIONS", "/api/v1/admin/clients", {{"Origin", "http://192.168.1.20:4949"}}, 200, std::nullopt},
        {"GET", "/api/v1/info", {{"Origin", "http://192.168.1.20:4949"}}, 200, std::nullopt},
        {"GET", "/api/v1/live", {{"Origin", "http://[::1]:8080"}}, 200, "http://[::1]:8080"},
        // Refusals of the middleware pass the CORS layer too.
        {"GET", "/api/v1/live", {{"Origin", allowed}, {"Authorization", "Bearer not-a-session"}}, 401, allowed},
        {"GET", "/api/v1/admin/clients", {{"Origin", allowed}, {"Authorization", "Bearer " + kOperatorToken}}, 403, allowed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        auto r = call(c.method, c.path, c.headers);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(r.header("access-control-allow-origin"), c.echoed);
        // The header is expected even when no Origin was sent, because a cache must not hand an
        // answer made for one origin to another.
        EXPECT_EQ(r.header("vary"), "origin, access-control-request-method, access-control-request-headers");
        for (const char* absent : {"access-control-allow-credentials", "access-control-max-age",
                                   "access-control-expose-headers", "access-control-allow-private-network"})
            EXPECT_FALSE(r.header(absent)) << absent;
        // A preflight answer has no body and allows any method and header; ordinary answers must
        // not carry these two headers.
        if (c.method == "OPTIONS") {
            EXPECT_EQ(r.body, "");
            EXPECT_EQ(r.header("access-control-allow-methods"), "*");
            EXPECT_EQ(r.header("access-control-allow-headers"), "*");
        } else {
            EXPECT_FALSE(r.header("access-control-allow-methods"));
        }
    }
}

TEST_F(AccessServer, InfoAnswersTheSameSortedObjectOnBothPaths) {
    // The Host value names a port other than the one the test connects to, which shows below that
    // the address in the answer is taken from this header.
    const Headers lan{{"Host", "192.168.1.20:4949"}};
    auto v1 = get(server.port(), "/api/v1/info", lan);
    auto old = get(server.port(), "/api/info", lan);
    ASSERT_EQ(v1.status, 200u);
    EXPECT_EQ(v1.header("Content-Type"), "application/json");
    EXPECT_EQ(v1.body, old.body);
    EXPECT_EQ(written_keys(v1.body),
              (std::vector<std::string>{"activeClients", "lanAddress", "name", "serverId", "status", "version"}));
    auto j = json::parse(v1.body);
    // The plain HTTP requests made here do not count as active clients.
    EXPECT_EQ(j["activeClients"], 0);
    EXPECT_EQ(j["lanAddress"], "192.168.1.20:4949");
    EXPECT_EQ(j["status"], "online");
    EXPECT_EQ(j["version"], "1.3.0");
    EXPECT_FALSE(j["serverId"].get<std::string>().empty());
    EXPECT_FALSE(j["name"].get<std::string>().empty());
    // Asked by its loopback name, the server names an address of this computer and its own port.
    auto local = json::parse(get(server.port(), "/api/v1/info").body);
    std::string lan_address = local["lanAddress"];
    // The address differs from one computer to the next, so only the port can be compared.
    EXPECT_TRUE(lan_address.ends_with(":" + std::to_string(server.port()))) << lan_address;
}

struct StoredSession {
    std::string role, device_id, device_name;
};

// The sessions of "devices.json" by token, checking the file's shape on the way.
std::map<std::string, StoredSession> stored_sessions(const fs::path& file) {
    std::map<std::string, StoredSession> out;
    auto text = read_file(file);
    EXPECT_TRUE(text) << file;
    // The check above does not end the function, and a fatal one cannot be used where a value is
    // returned, so a missing file has to leave here before the text is dereferenced.
    if (!text) return out;
    EXPECT_EQ(written_keys(*text), (std::vector<std::string>{"sessions", "monitors"}));
    // Keeps the keys in the order of the file; the plain json type would sort them, and the check
    // of each session's key order would compare the wrong thing.
    auto j = nlohmann::ordered_json::parse(*text);
    EXPECT_EQ(j["monitors"], nlohmann::ordered_json::object());
    for (const auto& [token, s] : j["sessions"].items()) {
        EXPECT_EQ(written_keys(s.dump()), (std::vector<std::string>{"role", "deviceId", "deviceName"}));
        out[token] = {s["role"], s["deviceId"], s["deviceName"]};
    }
    return out;
}

TEST(AccessDevices, TheDeviceFileKeepsPairedSessionsPrivatelyAcrossRestarts) {
    // Declared ahead of the servers, so the directory outlives all three runs that share it. Each
    // run sits in its own block and is stopped before the next opens the same data.
    TempDir dir;
    const auto data = dir.path() / "data";
    const auto file = data / "devices.json";
    std::string token, first_key;
    {
        ServerProcess server(Env{{"ORVANE_TEST_ENDPOINTS", "1"}}, data);
        ASSERT_TRUE(server.start()) << server.output();
        EXPECT_FALSE(fs::exists(file)) << "nothing is saved at start-up";
        auto s = json::parse(get(server.port(), "/api/v1/pairing/session").body);
        first_key = s["pairingKey"];
        auto r = pair(server.port(), {{"pinCode", s["pinCode"]}, {"deviceName", "Tablet 1"}, {"deviceId", "tab-1"}});
        ASSERT_EQ(r.status, 200u) << r.body;
        token = json::parse(r.body)["authToken"];
        stop(server);
    }
    auto sessions = stored_sessions(file);
    // The three fixture sessions and the tablet paired above. The check is fatal because the
    // lookups below would add an empty entry for a missing token.
    ASSERT_EQ(sessions.size(), 4u);
    EXPECT_EQ(sessions[token].role, "operator");
    EXPECT_EQ(sessions[token].device_id, "tab-1");
    EXPECT_EQ(sessions[token].device_name, "Tablet 1");
    EXPECT_EQ(sessions[kAdminToken].device_id, "dev-admin");
    EXPECT_EQ(sessions[kAdminToken].device_name, "Host Admin");
    EXPECT_EQ(sessions[kOperatorToken].role, "operator");
    EXPECT_EQ(sessions[kDisplayToken].role, "display");
    // Only the owner may read or write the file, since it holds the session tokens.
    EXPECT_EQ(file_mode(file), 0600);

    // Test mode again: the stored sessions are used as they are, fixtures included.
    {
        ServerProcess server(Env{{"ORVANE_TEST_ENDPOINTS", "1"}}, data);
        ASSERT_TRUE(server.start()) << server.output();
        EXPECT_EQ(get(server.port(), "/api/v1/live", remote(token)).status, 200u);
        EXPECT_EQ(get(server.port(), "/api/v1/admin/clients", remote(kAdminToken)).status, 200u);
        auto s = json::parse(get(server.port(), "/api/v1/pairing/session").body);
        EXPECT_NE(s["pairingKey"], first_key) << "each start draws a new pairing key";
        auto r = pair(server.port(), {{"pairingKey", s["pairingKey"]}, {"clientType", "display"}});
        ASSERT_EQ(r.status, 200u);
        stop(server);
    }
    // Four sessions from the first run plus the display just paired: loading the file in test mode
    // again has not doubled the fixtures.
    EXPECT_EQ(stored_sessions(file).size(), 5u);
    EXPECT_EQ(file_mode(file), 0600);

    // Out of test mode the fixture tokens a test run left behind open nothing; real sessions do.
    {
        // The empty environment leaves test mode off, while the data directory still holds the
        // fixture sessions saved before.
        ServerProcess server({}, data);
        ASSERT_TRUE(server.start()) << server.output();
        EXPECT_EQ(get(server.port(), "/api/v1/live", remote(token)).status, 200u);
        for (const auto& fixture : {kAdminToken, kOperatorToken, kDisplayToken})
            EXPECT_EQ(get(server.port(), "/api/v1/live", remote(fixture)).status, 401u) << fixture;
        stop(server);
    }
}

}  // namespace
}  // namespace orvane::test
