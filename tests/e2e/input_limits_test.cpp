// Input that once crashed or exhausted the server, against the running binary: deep nesting in
// bodies, socket messages and files, a byte-order mark before a pairing body, descriptors
// running out under a low limit, and the temporary files of the JSON files.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <vector>

#include "support/e2e_calls.hpp"
#include "support/http_client.hpp"
#include "support/raw_socket.hpp"
#include "support/server_process.hpp"
#include "support/ws_client.hpp"

namespace orvane::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The arrays sit inside one another: a depth of 2 gives "[[]]".
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }
// Far beyond the accepted depth of 128, at 200,000 bytes.
const std::string kDeep = nested_arrays(100'000);

Headers admin() { return {{"Authorization", "Bearer " + kAdminToken}}; }

// The server is a member, so each test gets its own process and data, and failed pairings counted
// in one test do not reach the next.
class TestModeServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output(); }
    void TearDown() override { stop(server); }
    // Connects and reads up to the last greeting message, so that the next read of the caller gets
    // the answer to its own message.
    std::unique_ptr<WsClient> screen(const std::string& token) {
        auto c = std::make_unique<WsClient>();
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(c->connect(server.port(), "/ws?token=" + token));
        EXPECT_TRUE(c->read_type("STATE_UPDATE"));
        EXPECT_TRUE(c->read_type("BOARD_STATE"));  // the last of the first messages
        return c;
    }
    ServerProcess server{Env{{"ORVANE_TEST_ENDPOINTS", "1"}}};
};

TEST_F(TestModeServer, DeepNestingInABodyIsMalformedAndTheLimitItselfIsAccepted) {
    auto deep = send_json(server.port(), "POST", "/api/v1/history", kDeep, admin());
    EXPECT_EQ(deep.status, 400u);
    EXPECT_EQ(deep.body, "Failed to parse the request body as JSON: recursion limit exceeded");
    EXPECT_TRUE(deep.header("Content-Type")->starts_with("text/plain"));

    // {"slide": ...} around 127 levels is 128 deep in all: accepted, stored and listed.
    auto at_limit = send_json(server.port(), "POST", "/api/v1/history", "{\"slide\":" + nested_arrays(127) + "}", admin());
    EXPECT_EQ(at_limit.status, 201u) << at_limit.body;
    auto listed = get(server.port(), "/api/v1/history", admin());
    EXPECT_EQ(listed.status, 200u);
    // The same 127 levels must come back out, so writing the list copes with the depth as well as
    // reading does.
    EXPECT_NE(listed.body.find(nested_arrays(127)), std::string::npos);
}

TEST_F(TestModeServer, DeepNestingInASocketMessageIsDroppedWithoutAReply) {
    auto op = screen(kOperatorToken);
    auto display = screen(kDisplayToken);
    // The message would put a slide on air if it were applied, which the last check of this test
    // rules out.
    const std::string deep_update = R"({"type":"STATE_UPDATE","state":{"isLive":true,"slide":)" + kDeep + "}}";
    ASSERT_TRUE(op->send(deep_update));
    ASSERT_TRUE(display->send(deep_update));  // not JSON to the hub, so not even the display refusal

    // The next frame each socket gets answers the message sent after the deep one.
    ASSERT_TRUE(op->send(R"({"type":"COMMAND","command":"NO_SUCH_COMMAND","msgId":"m1"})"));
    auto reply = op->read();
    ASSERT_EQ(reply.kind, WsFrame::Kind::Text);
    EXPECT_EQ(json::parse(reply.text).value("error", ""), "invalid_command") << reply.text;
    // Even "{}" from a display is refused for its role once it parses, so the silence after the
    // deep message comes from the parsing.
    ASSERT_TRUE(display->send("{}"));
    auto refusal = display->read();
    ASSERT_EQ(refusal.kind, WsFrame::Kind::Text);
    EXPECT_EQ(json::parse(refusal.text).value("error", ""), "forbidden_role") << refusal.text;

    EXPECT_EQ(get(server.port(), "/api/v1/live", admin()).body, kFreshLive);
}

TEST_F(TestModeServer, PairingBodiesWithAByteOrderMarkAreMalformedAndNotCounted) {
    // Four counted failures within a minute would make the next attempt 429.
    for (int i = 0; i < 5; ++i) {
        auto r = send_json(server.port(), "POST", "/api/v1/pairing/verify", "\xEF\xBB\xBF{}", remote());
        EXPECT_EQ(r.status, 400u) << r.body;
        EXPECT_TRUE(r.body.starts_with("Failed to parse the request body as JSON")) << r.body;
    }
    // Without the mark the same body parses and fails as a pairing attempt. It gets 401 and not
    // 429, so the five before it were not counted.
    auto plain = send_json(server.port(), "POST", "/api/v1/pairing/verify", "{}", remote());
    EXPECT_EQ(plain.status, 401u) << plain.body;
    EXPECT_EQ(json::parse(plain.body).value("error", ""), "invalid_credentials");
}

// The soft and hard limits of open files of a running process.
std::pair<std::string, std::string> open_file_limits(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    // The limits are kept as text because the kernel may print "unlimited" instead of a number.
    // The expression is static, so it is built once.
    static const std::regex row(R"(Max open files\s+(\S+)\s+(\S+))");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, row)) return {m[1], m[2]};
    // Reached when the process is gone or the row is missing; the empty pair then fails the
    // comparison of the caller.
    return {};
}

TEST(OpenFiles, TheSoftLimitIsRaisedToTheHardOne) {
    ServerProcess server;
    // Set before the start, so that the process begins with 256 and has to raise the limit to 1024
    // itself.
    server.limit_open_files(256, 1024);
    ASSERT_TRUE(server.start()) << server.output();
    EXPECT_EQ(open_file_limits(server.pid()), std::make_pair(std::string("1024"), std::string("1024")));
    stop(server);
}

TEST(OpenFiles, ANewClientIsServedWhileHalfSentHeadersHoldEveryDescriptor) {
    ServerProcess server;
    // With both limits at 64 the server cannot raise its own, and the 100 connections below exceed
    // it.
    server.limit_open_files(64, 64);
    ASSERT_TRUE(server.start()) << server.output();
    std::vector<std::unique_ptr<RawSocket>> holders;
    for (int i = 0; i < 100; ++i) {
        holders.push_back(std::make_unique<RawSocket>(server.port()));
        // The empty line that ends the headers is left out, so the request stays unfinished. The
        // sockets remain open in holders until it is cleared.
        holders.back()->send("GET /api/v1/info HTTP/1.1\r\nHost: hall\r\n");
    }
    // The holders are still open, so this answer shows that they cannot shut out a new client.
    auto info = get(server.port(), "/api/v1/info");
    EXPECT_EQ(info.status, 200u) << server.output();
    EXPECT_EQ(json::parse(info.body, nullptr, false).value("status", ""), "online");
    auto log = server.output();
    // The log text says that new connections are not being accepted, which proves that the limit
    // was really reached.
    EXPECT_NE(log.find("новые подключения не принимаются"), std::string::npos) << log;
    holders.clear();
    stop(server);
}

TEST(DataFiles, TemporariesDoNotPileUpAndADeepFileIsKeptAside) {
    TempDir dir;
    auto data = dir.path() / "data";
    // Valid JSON, but nested too deeply to be read: the server must start with defaults and keep
    // the file under another name.
    write_file(data / "settings.json", kDeep);
    // Left by a server killed in the middle of writing, under the names it used then.
    for (const char* stale : {"settings.json.c78c646a.tmp", "devices.json.0badf00d.tmp", "live_state.json.5eed5eed.tmp"})
        write_file(data / stale, "{\"sessions\":{\"token-old\":{}}}");
    // Has the same form of name, but "notes.json" is not a file of the server, so it must survive.
    write_file(data / "notes.json.c78c646a.tmp", "not ours");
    write_file(data / "devices.json.tmp", "half a file");

    ServerProcess server(Env{{"ORVANE_TEST_ENDPOINTS", "1"}}, data);
    ASSERT_TRUE(server.start()) << server.output();
    auto settings = get(server.port(), "/api/v1/settings", admin());
    EXPECT_EQ(settings.status, 200u);
    EXPECT_EQ(json::parse(settings.body).value("defaultTheme", ""), "dark") << settings.body;

    // This change and the pairing below make the server write settings.json and devices.json, so
    // temporaries of its own would show up in the listing.
    auto put = send_json(server.port(), "PUT", "/api/v1/settings", R"({"defaultTheme":"light"})", admin());
    EXPECT_EQ(put.status, 200u) << put.body;
    auto pin = json::parse(get(server.port(), "/api/v1/pairing/session").body)["pinCode"].get<std::string>();
    auto paired = send_json(server.port(), "POST", "/api/v1/pairing/verify", json{{"pinCode", pin}}.dump(), remote());
    EXPECT_EQ(paired.status, 200u) << paired.body;
    // Stopped before the directory is read, so that no write is under way.
    stop(server);

    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(data))
        if (e.is_regular_file()) files.insert(e.path().filename().string());
    for (const auto& name : files)
        if (name.ends_with(".tmp")) EXPECT_EQ(name, "notes.json.c78c646a.tmp");
    // The unreadable file is kept unchanged beside the new one, so its content is not lost.
    EXPECT_EQ(read_file(data / "settings.json.bad"), kDeep);
    // The file holds session tokens, so only its owner may read or write it.
    EXPECT_EQ(file_mode(data / "devices.json"), 0600);
}

TEST(DataFiles, WhatAKilledServerWasWritingIsRemovedAtStartUp) {
    TempDir dir;
    auto data = dir.path() / "data";
    // One leftover for each place: an upload part in tmp, and hidden files with eight hex digits
    // and ".tmp" in the three library directories.
    const std::vector<fs::path> stale{"tmp/upload-0123456789abcdef.part", "backgrounds/.0123abcd.tmp",
                                      "fonts/.deadbeef.tmp", "audio/.00112233.tmp"};
    // Near matches that must stay: "notes.part" lacks the upload name, ".hidden.tmp" is not hex,
    // "hymn.0123abcd.tmp" does not begin with the dot, and ".0123abcd.tmp.mp3" ends differently.
    const std::vector<fs::path> kept{"tmp/notes.part", "backgrounds/custom_backgrounds.json", "audio/.hidden.tmp",
                                     "audio/hymn.0123abcd.tmp", "audio/.0123abcd.tmp.mp3"};
    for (const auto& name : stale) write_file(data / name, "half a file");
    for (const auto& name : kept) write_file(data / name, "[]");

    ServerProcess server(Env{{"ORVANE_TEST_ENDPOINTS", "1"}}, data);
    ASSERT_TRUE(server.start()) << server.output();
    // No request is sent before the stop, so the removal has to come from the server's own run and
    // not from a route.
    stop(server);

    for (const auto& name : stale) EXPECT_FALSE(fs::exists(data / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(data / name)) << name;
}

}  // namespace
}  // namespace orvane::test
