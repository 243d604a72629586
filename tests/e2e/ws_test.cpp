// The WebSocket hub against the running server: identification, first messages, registry,
// monitor assignments, kicks, the display rule, ERROR replies and slow readers.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/ws_client.hpp"

namespace orvane::test {
namespace {

using nlohmann::json;
// The token decides the role. Sockets pass it in the query, HTTP calls in a Bearer header.
const std::string kAdmin = "chief-pass-badge";
const std::string kOperator = "headdesk-pass-badge";
const std::string kDisplay = "screens-pass-badge";

std::vector<std::string> keys_of(const json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

// Keys in the order the server wrote them.
std::vector<std::string> written_keys(const std::string& text) {
    return keys_of(nlohmann::ordered_json::parse(text));
}

// Each test gets a server process of its own, so the client registry starts empty and exact counts
// can be checked. A test also fails if its server doesn't exit cleanly afterwards.
class Hub : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<ServerProcess>(std::map<std::string, std::string>{{"ORVANE_TEST_ENDPOINTS", "1"}});
        // A fatal failure in SetUp keeps the test body from running against a server that isn't
        // there; TearDown still runs.
        ASSERT_TRUE(server->start()) << server->output();
    }
    void TearDown() override {
        server->signal(SIGINT);
        // Catches a server that a test has crashed or left unable to shut down, even when all
        // checks in the body passed.
        EXPECT_EQ(server->wait_exit(), 0) << server->output();
    }
    // Reads no frame, so the first messages are still waiting for the test, which must read past
    // them before expecting silence or a reply.
    std::unique_ptr<WsClient> open(const std::string& query) {
        auto c = std::make_unique<WsClient>();
        EXPECT_TRUE(c->connect(server->port(), "/ws" + query)) << query;
        return c;
    }
    // Without a token no Authorization header is sent at all. A body that isn't JSON gives a
    // discarded value instead of an exception.
    json get_json(const std::string& path, const std::string& token = "") {
        std::vector<std::pair<std::string, std::string>> h;
        if (!token.empty()) h.emplace_back("Authorization", "Bearer " + token);
        return json::parse(get(server->port(), path, h).body, nullptr, false);
    }
    // Acts as the admin unless told otherwise; the last parameter lets the same helper send a
    // PATCH.
    Reply post(const std::string& path, const std::string& body, const std::string& token = kAdmin,
               const std::string& method = "POST") {
        return send_json(server->port(), method, path, body, {{"Authorization", "Bearer " + token}});
    }
    std::unique_ptr<ServerProcess> server;
};

TEST_F(Hub, FirstMessagesDependOnTheRole) {
    auto display = open("?token=" + kDisplay + "&monitorType=Stage");
    auto first = display->read();
    ASSERT_EQ(first.kind, WsFrame::Kind::Text);
    EXPECT_EQ(written_keys(first.text),
              (std::vector<std::string>{"clientId", "deviceId", "deviceName", "monitorType", "type"}));
    auto m = json::parse(first.text);
    EXPECT_EQ(m["type"], "MONITOR_UPDATED");
    EXPECT_EQ(m["deviceId"], "dev-disp");
    EXPECT_EQ(m["deviceName"], "Projector Hall");
    // Monitor types are matched by exact case, so the capital letter makes the value invalid and
    // the display falls back to "general".
    EXPECT_EQ(m["monitorType"], "general");  // "Stage" is no monitor type
    // rfind with position 0 can only match at the start, which makes this a prefix test.
    EXPECT_EQ(m["clientId"].get<std::string>().rfind("conn-", 0), 0u);
    // "conn-" has 5 characters and the text form of a UUID 36, together 41.
    EXPECT_EQ(m["clientId"].get<std::string>().size(), 41u);
    // A display gets its monitor assignment first and the state second; the other roles below
    // start directly with the state.
    auto state = display->read();
    EXPECT_EQ(written_keys(state.text), (std::vector<std::string>{"state", "type"}));
    EXPECT_EQ(json::parse(state.text)["type"], "STATE_UPDATE");
    EXPECT_TRUE(json::parse(state.text)["state"].contains("nextSlide"));

    std::vector<std::unique_ptr<WsClient>> others;
    for (const auto& query : {"?token=" + kOperator + "&monitorType=stage", std::string("?deviceName=Desk")}) {
        // The vector keeps these sockets open. One that closed would drop out of the registry and
        // spoil the count of 3.
        others.push_back(open(query));
        auto f = others.back()->read();
        EXPECT_EQ(json::parse(f.text)["type"], "STATE_UPDATE") << query;
    }
    auto clients = get_json("/api/v1/admin/clients");
    ASSERT_EQ(clients.size(), 3u);
    for (const auto& c : clients) {
        EXPECT_EQ(c["status"], "authorized");
        if (c["role"] == "display") EXPECT_EQ(c["monitorType"], "general");
        // The operator connected with monitorType=stage, yet the registry must not list a type for
        // a role that has no screen.
        if (c["role"] == "operator") EXPECT_FALSE(c.contains("monitorType"));
        if (c["role"] == "admin") {
            EXPECT_EQ(c["deviceName"], "Desk");
            EXPECT_EQ(c["ip"], "127.0.0.1");
            // This client gave no deviceId, so the server supplied one with the length of a UUID.
            EXPECT_EQ(c["deviceId"].get<std::string>().size(), 36u);
        }
    }
    EXPECT_EQ(get_json("/api/v1/info")["activeClients"], 3);
}

TEST_F(Hub, RefusesUnknownTokensAfterTheUpgradeAndDuplicateKeysBeforeIt) {
    // The second token is valid but for an encoded leading space. It must be refused, so tokens
    // aren't trimmed before comparison.
    for (const auto& query : {std::string("?token=nope"), "?token=%20" + kAdmin}) {
        WsClient c;
        // The handshake itself succeeds; the refusal follows as a close frame, whose code lies in
        // the 4000-4999 range that WebSocket leaves to applications.
        ASSERT_TRUE(c.connect(server->port(), std::string("/ws") + query));
        auto f = c.read();
        EXPECT_EQ(f.kind, WsFrame::Kind::Closed) << query;
        EXPECT_EQ(f.close_code, 4401);
        EXPECT_EQ(f.close_reason, "unauthorized");
    }
    // deviceId and device_id are two spellings of one parameter, so giving both counts as a
    // duplicate just like a repeated token.
    for (const auto& query : {"?token=a&token=b", "?deviceId=x&device_id=y"}) {
        WsClient c;
        // Here the refusal is a plain HTTP 400 in place of the upgrade, so there is no socket and
        // no close code to read.
        EXPECT_FALSE(c.connect(server->port(), std::string("/ws") + query));
        EXPECT_EQ(c.handshake_status(), 400u) << query;
    }
    // Neither kind of refusal may leave an entry in the registry.
    EXPECT_EQ(get_json("/api/v1/admin/clients").size(), 0u);
    EXPECT_EQ(request(server->port(), Call{"POST", "/ws", {}, {}}).status, 405u);
}

TEST_F(Hub, PatchingADisplayReachesEverySocketAndTheDeviceStore) {
    auto display = open("?token=" + kDisplay);
    display->read_type("STATE_UPDATE");
    auto op = open("?token=" + kOperator);
    op->read_type("STATE_UPDATE");
    // The PATCH path needs the connection id, which is looked up over HTTP. With one display
    // connected the match is unique.
    std::string conn;
    for (const auto& c : get_json("/api/v1/admin/clients"))
        if (c["role"] == "display") conn = c["id"];
    ASSERT_FALSE(conn.empty());

    // The name is sent with spaces around it and must come back, go out and be stored as "Hall".
    auto reply = post("/api/v1/admin/clients/" + conn, R"({"deviceName":"  Hall  ","monitorType":"stage"})", kAdmin,
                      "PATCH");
    ASSERT_EQ(reply.status, 200u) << reply.body;
    EXPECT_EQ(written_keys(reply.body), (std::vector<std::string>{"connectedAt", "deviceId", "deviceName", "id", "ip",
                                                                  "monitorType", "role", "status"}));
    EXPECT_EQ(json::parse(reply.body)["deviceName"], "Hall");

    // The operator's socket gets the message too, although the change concerns the display.
    for (auto* c : {display.get(), op.get()}) {
        auto m = c->read_type("MONITOR_UPDATED");
        ASSERT_TRUE(m);
        // Unlike the message a display gets on connecting, this one has no clientId.
        EXPECT_EQ(written_keys(*m), (std::vector<std::string>{"deviceId", "deviceName", "monitorType", "type"}));
        auto j = json::parse(*m);
        EXPECT_EQ(j["deviceId"], "dev-disp");
        EXPECT_EQ(j["deviceName"], "Hall");
        EXPECT_EQ(j["monitorType"], "stage");
    }
    std::ifstream in(server->data_dir() / "devices.json");
    auto devices = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    // The store is keyed by device, not by connection id. The file is read straight after the
    // reply, so the change must be on disk by then.
    EXPECT_EQ(devices["monitors"]["dev-disp"]["monitorType"], "stage");

    // Three refusals: an unknown monitor type gives 422, an unknown connection 404, and an
    // operator 403.
    EXPECT_EQ(post("/api/v1/admin/clients/" + conn, R"({"monitorType":"side"})", kAdmin, "PATCH").status, 422u);
    EXPECT_EQ(post("/api/v1/admin/clients/nope", R"({"monitorType":"general"})", kAdmin, "PATCH").status, 404u);
    EXPECT_EQ(post("/api/v1/admin/clients/" + conn, "{}", kOperator, "PATCH").status, 403u);
}

TEST_F(Hub, KickClosesTheSocketWith4001) {
    auto display = open("?token=" + kDisplay);
    display->read_type("BOARD_STATE");  // the last of the first messages
    auto clients = get_json("/api/v1/admin/clients");
    std::string conn = clients[0]["id"];
    auto kicked = post("/api/v1/admin/clients/" + conn + "/kick", "");
    EXPECT_EQ(kicked.status, 200u);
    EXPECT_EQ(kicked.body, R"({"success":true})");
    // The very next frame must be the close, which is why the first messages were read to their
    // end above.
    auto f = display->read();
    EXPECT_EQ(f.kind, WsFrame::Kind::Closed);
    EXPECT_EQ(f.close_code, 4001);
    EXPECT_EQ(f.close_reason, "Kicked by admin");
    // The entry is gone as soon as the kick has been answered, so the same id is now unknown.
    auto again = post("/api/v1/admin/clients/" + conn + "/kick", "");
    EXPECT_EQ(again.status, 404u);
    EXPECT_EQ(again.body, R"({"error":"client_not_found","success":false})");
}

TEST_F(Hub, DisplaysMayOnlyStepAndRefusalsEchoTheCommand) {
    auto display = open("?token=" + kDisplay);
    display->read_type("BOARD_STATE");  // the last of the first messages
    auto op = open("?token=" + kOperator);
    op->read_type("BOARD_STATE");

    struct Case {
        // Not owned: the sockets belong to the unique_ptrs above, which outlive the table.
        WsClient* socket;
        std::string sent;
        std::optional<std::string> reply;  // the ERROR expected, or none
    };
    const std::string forbidden =
        R"({"error":"forbidden_role","message":"Displays cannot issue control commands","type":"ERROR"})";
    // Matching is by exact case and needs the type, so a display's "next" and a bare NEXT are
    // refused. An ERROR echoes msgId only if it is a string ("m1" returns, 7 is left out), and a
    // missing command is echoed as "". Unparsable text, arrays and unknown types get no answer.
    const std::vector<Case> cases = {
        {display.get(), R"({"type":"COMMAND","command":"next"})", forbidden},
        {display.get(), R"({"command":"NEXT"})", forbidden},
        {display.get(), R"({"type":"STATE_UPDATE","state":{}})", forbidden},
        {display.get(), "not json", std::nullopt},
        {display.get(), R"({"type":"HEARTBEAT"})", std::nullopt},
        {display.get(), R"({"type":"COMMAND","command":"NEXT"})", std::nullopt},
        {op.get(), R"({"type":"COMMAND","command":"BOGUS","msgId":"m1"})",
         R"({"command":"BOGUS","error":"invalid_command","message":"The command body does not match the contract","msgId":"m1","type":"ERROR"})"},
        {op.get(), R"({"type":"COMMAND","msgId":7})",
         R"({"command":"","error":"invalid_command","message":"The command body does not match the contract","type":"ERROR"})"},
        {op.get(), R"([1,2])", std::nullopt},
        {op.get(), R"({"type":"PING"})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        ASSERT_TRUE(c.socket->send(c.sent));
        // A reply ends the wait at once, so 5 s costs nothing when all is well. Silence has to be
        // waited out: five such cases take 300 ms each, 1.5 s in all. A late answer would be read
        // by the next case on that socket.
        auto f = c.socket->read(std::chrono::milliseconds(c.reply ? 5000 : 300));
        if (c.reply) {
            ASSERT_EQ(f.kind, WsFrame::Kind::Text);
            EXPECT_EQ(f.text, *c.reply);
        } else {
            EXPECT_EQ(f.kind, WsFrame::Kind::Timeout) << f.text;
        }
    }
}

TEST_F(Hub, CommandsOverTheSocketReachEveryScreen) {
    auto a = open("?token=" + kOperator);
    // Takes the first state off the socket; otherwise the check below would read that one and not
    // the state after BLACKOUT.
    a->read_type("STATE_UPDATE");
    auto b = open("?token=" + kDisplay);
    b->read_type("STATE_UPDATE");
    ASSERT_TRUE(a->send(R"({"type":"COMMAND","command":"BLACKOUT"})"));
    // The sender is included: it learns the new mode from the same broadcast as the display.
    for (auto* c : {a.get(), b.get()}) {
        auto m = c->read_type("STATE_UPDATE");
        ASSERT_TRUE(m);
        EXPECT_EQ(json::parse(*m)["state"]["mode"], "blackout");
    }
}

TEST_F(Hub, AStalledReaderNeitherSlowsTheOthersNorStaysFrozen) {
    WsClient stalled;
    // Set before connecting, because TCP settles its window scaling during the handshake. A small
    // buffer makes unread updates back up towards the server sooner.
    stalled.use_small_receive_buffer();
    ASSERT_TRUE(stalled.connect(server->port(), "/ws?token=" + kAdmin));
    ASSERT_TRUE(stalled.read_type("STATE_UPDATE"));
    auto reader = open("?token=" + kDisplay);
    ASSERT_TRUE(reader->read_type("STATE_UPDATE"));
    auto control = open("?token=" + kOperator);
    ASSERT_TRUE(control->read_type("STATE_UPDATE"));

    // Far more updates than the stalled socket's buffers (a few MiB at most) and its queue of 256
    // can hold.
    for (int i = 0; i < 520; ++i) {
        // Each slide has its own id, so each update differs from the one before. With 8000
        // characters of text apiece, 520 of them come to about 4.2 MB.
        json show = {{"type", "COMMAND"},
                     {"command", "SHOW"},
                     {"payload", {{"slide", {{"id", "s" + std::to_string(i)}, {"title", "T"}, {"text", std::string(8000, 'x')}}}}}};
        ASSERT_TRUE(control->send(show.dump()));
    }
    // The distinct id marks the end of the flood, for the reading screen and the stalled one
    // alike.
    json final_show = {{"type", "COMMAND"},
                       {"command", "SHOW"},
                       {"payload", {{"slide", {{"id", "final"}, {"title", "T"}, {"text", "last"}}}}}};
    ASSERT_TRUE(control->send(final_show.dump()));

    bool seen = false;
    while (!seen) {
        // The 10 s apply to each update, not to the whole run. Updates may be skipped on the way;
        // only the final slide must arrive.
        auto m = reader->read_type("STATE_UPDATE", std::chrono::seconds(10));
        ASSERT_TRUE(m) << "the reading screen was held up by the stalled one";
        seen = json::parse(*m)["state"].contains("currentSlide") &&
               json::parse(*m)["state"]["currentSlide"].value("id", "") == "final";
    }
    // Reading again, the stalled screen ends up with the current state, not a stale one.
    std::string last;
    for (;;) {
        // A full second without a frame is taken as the end of the backlog. A closed socket ends
        // the loop too.
        auto f = stalled.read(std::chrono::milliseconds(1000));
        if (f.kind != WsFrame::Kind::Text) break;
        auto j = json::parse(f.text);
        if (j["type"] == "STATE_UPDATE" && j["state"].contains("currentSlide"))
            last = j["state"]["currentSlide"].value("id", "");
        else if (j["type"] == "STATE_UPDATE")
            last.clear();
    }
    // An update without a current slide clears the id, so this holds only if the last state
    // received shows the final slide.
    EXPECT_EQ(last, "final");
}

}  // namespace
}  // namespace orvane::test
