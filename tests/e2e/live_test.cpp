// The live presentation through the running server: its state over HTTP, the state file across
// restarts and when it is damaged, the display's read-only rule and the lower-third page.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/e2e_calls.hpp"
#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/ws_client.hpp"

namespace orvane::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The body is taken as text, so a test can post an action the server does not know. With no
// headers the server lets the caller control; the role test passes remote(token) headers instead.
Reply control(const ServerProcess& server, const std::string& body, const Headers& headers = {}) {
    return send_json(server.port(), "POST", "/api/v1/control/live", body, headers);
}

// Everything the server sends back for one request written as is: a HEAD answer must end with
// its headers, which a client that skips the body would not notice.
std::string raw_exchange(std::uint16_t port, const std::string& text) {
    // Reading goes on until the server closes the connection, so the request text has to carry
    // "Connection: close". Otherwise the last recv waits out the timeout before the text is
    // returned.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    // The limit holds for each recv, not for the whole exchange. When it runs out, recv gives -1,
    // which ends the loop and keeps what has arrived so far.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    // A failed connect or a short send skips the reading and gives an empty string, the same as a
    // server that answers nothing. The caller notices when it finds no blank line in the text.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size())) {
        char buf[4096];
        // An answer may come in several pieces. The count n is needed for each append because recv
        // puts no terminator in buf.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// The tests below check these values by name: slide "s1", title "Hello" and theme "night". A
// change here has to be carried over to them.
const std::string kShow =
    R"({"action":"show","slide":{"id":"s1","title":"Hello","text":"Line one"},"appearanceConfig":{"theme":"night"}})";

TEST(LiveState, FreshStateAnsweredExactlyAndHeadLikeGetWithoutBody) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output();
    auto g = get(server.port(), "/api/v1/live");
    EXPECT_EQ(g.status, 200u);
    EXPECT_EQ(g.header("Content-Type"), "application/json");
    // The body is compared as text, so the key order and spacing count as well as the values.
    EXPECT_EQ(g.body, kFreshLive);

    auto raw = raw_exchange(server.port(), "HEAD /api/v1/live HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    // This is where the blank line that closes the headers begins: two bytes end the last header,
    // two more are the empty line. A body would therefore start at end + 4.
    auto end = raw.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << raw;
    EXPECT_TRUE(raw.starts_with("HTTP/1.1 200")) << raw;
    EXPECT_EQ(raw.substr(end + 4), "") << "a HEAD answer carries no body";
    // Keeping the last header's line end lets the searches below put "\r\n" on both sides, so they
    // match a complete header line wherever it stands.
    auto head = raw.substr(0, end + 2);
    // Header names may come in either case. The unsigned char cast matters because tolower is
    // undefined for a negative char; raw keeps its case for the failure messages.
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(head.find("\r\ncontent-type: application/json\r\n"), std::string::npos) << raw;
    // The length has to be that of the GET body although no body follows. The closing "\r\n" keeps
    // a length of 12 from matching 120.
    EXPECT_NE(head.find("\r\ncontent-length: " + std::to_string(g.body.size()) + "\r\n"), std::string::npos) << raw;
    stop(server);
}

TEST(LiveState, AShowReachesTheScreensTheFileAndTheNextStart) {
    // The folder is declared outside both blocks so that it outlives the first server, and the
    // second one starts on the same files.
    TempDir dir;
    const auto data = dir.path() / "data";
    const auto file = data / "live_state.json";
    const Env env{{"ORVANE_TEST_ENDPOINTS", "1"}};
    std::string shown;
    {
        ServerProcess server(env, data);
        ASSERT_TRUE(server.start()) << server.output();
        WsClient screen;
        ASSERT_TRUE(screen.connect(server.port(), "/ws?token=" + kDisplayToken));
        // The update that greets a new socket is taken off first. Left unread, it would be
        // mistaken below for the one caused by the show.
        ASSERT_TRUE(screen.read_type("STATE_UPDATE"));

        auto r = control(server, kShow);
        ASSERT_EQ(r.status, 200u) << r.body;
        auto answer = json::parse(r.body);
        EXPECT_EQ(answer["success"], true);
        EXPECT_EQ(answer["liveState"]["mode"], "live");
        EXPECT_EQ(answer["liveState"]["slide"]["id"], "s1");
        auto pushed = screen.read_type("STATE_UPDATE");
        ASSERT_TRUE(pushed);
        EXPECT_EQ(json::parse(*pushed)["state"]["currentSlide"]["title"], "Hello");

        shown = get(server.port(), "/api/v1/live").body;
        // Key order is checked on the text because nlohmann::json sorts object keys while parsing.
        // The answer starts with "mode", whereas the file has its keys in alphabetical order, with
        // "appearanceConfig" before "mode".
        EXPECT_EQ(written_keys(shown).front(), "mode");
        EXPECT_NE(shown, kFreshLive);

        auto text = read_file(file);
        ASSERT_TRUE(text);
        auto keys = written_keys(*text);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << *text;
        auto stored = json::parse(*text);
        EXPECT_EQ(stored["mode"], "live");
        EXPECT_EQ(stored["isLive"], true);
        EXPECT_EQ(stored["slide"]["id"], "s1");
        EXPECT_EQ(stored["appearanceConfig"], json({{"theme", "night"}}));
        // With no next slide the key is left out of the file, not written as null.
        EXPECT_FALSE(stored.contains("nextSlide"));
        EXPECT_NE(text->find("\n  \"mode\": \"live\""), std::string::npos) << "pretty-printed by two spaces";
        stop(server);
    }
    {
        ServerProcess server(env, data);
        ASSERT_TRUE(server.start()) << server.output();
        // Comparing the text shows that nothing in the answer is made anew at a start.
        EXPECT_EQ(get(server.port(), "/api/v1/live").body, shown);
        // The restored session goes on from where it was.
        auto hidden = control(server, R"({"action":"hide"})");
        EXPECT_EQ(hidden.status, 200u);
        // Hiding sends no appearance, so "night" can only come from the file read at this start.
        EXPECT_EQ(json::parse(hidden.body)["liveState"]["appearanceConfig"], json({{"theme", "night"}}));
        stop(server);
    }
}

TEST(LiveState, ADamagedFileGivesTheInitialSessionAndIsKeptWhenFirstReplaced) {
    struct Case {
        const char* label;
        std::string text;
    };
    // The first two texts are not JSON. The other three parse but hold one unacceptable value, and
    // that discards the file as a whole: "negative dim" also says "live", yet the fresh state is
    // expected.
    const std::vector<Case> cases = {
        {"cut short", "{\"mode\": \"live\", \"slide\": "},
        {"empty", ""},
        {"mode in capitals", R"({"mode":"Live","isLive":true})"},
        {"slide as text", R"({"mode":"live","slide":"s1"})"},
        {"negative dim", R"({"mode":"live","backgroundDim":-1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ServerProcess server;
        const auto file = server.data_dir() / "live_state.json";
        // The file has to be in place before the start, as the test checks what the server makes
        // of it when it comes up.
        write_file(file, c.text);
        ASSERT_TRUE(server.start()) << server.output();
        EXPECT_EQ(get(server.port(), "/api/v1/live").body, kFreshLive);
        EXPECT_EQ(read_file(file), c.text) << "reading leaves the file alone";

        ASSERT_EQ(control(server, kShow).status, 200u);
        // The += works on a temporary copy, since file is const, and adds no separator: the name
        // becomes live_state.json.bad.
        EXPECT_EQ(read_file(fs::path(file) += ".bad"), c.text);
        auto replaced = json::parse(read_file(file).value_or("null"), nullptr, false);
        EXPECT_EQ(replaced.value("mode", ""), "live");
        // The damaged copy is kept once; later saves leave it alone.
        ASSERT_EQ(control(server, R"({"action":"blackout"})").status, 200u);
        EXPECT_EQ(read_file(fs::path(file) += ".bad"), c.text);
        stop(server);
    }
}

TEST(LiveState, ADisplayMayReadButNotControl) {
    ServerProcess server(Env{{"ORVANE_TEST_ENDPOINTS", "1"}});
    ASSERT_TRUE(server.start()) << server.output();
    const auto display = remote(kDisplayToken);
    // The unknown action gets the same 403 as the valid ones, so the role is judged before the
    // action is looked at.
    for (const std::string& body : std::vector<std::string>{kShow, R"({"action":"blackout"})", R"({"action":"bogus"})"}) {
        auto r = control(server, body, display);
        EXPECT_EQ(r.status, 403u) << body;
        EXPECT_EQ(r.body, R"({"error":"forbidden","reason":"read_only_role"})");
    }
    auto state = get(server.port(), "/api/v1/live", display);
    EXPECT_EQ(state.status, 200u);
    EXPECT_EQ(state.body, kFreshLive);
    // Neither the refused calls nor the read may create the state file.
    EXPECT_FALSE(fs::exists(server.data_dir() / "live_state.json"));
    // The operator comes in through remote() too, so the 403 above is due to the role and not to
    // the way of calling.
    EXPECT_EQ(control(server, R"({"action":"blackout"})", remote(kOperatorToken)).status, 200u);
    stop(server);
}

TEST(LiveState, TheLowerThirdPageIsTheSameForEveryCaller) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output();
    const std::string page =
        R"(<!DOCTYPE html><html><body style="background:transparent;"><div id="lower-third"></div></body></html>)";
    // This guards the expected text itself: a stray space in the literal fails here, before a
    // request is made.
    ASSERT_EQ(page.size(), 101u);
    // The three callers differ in what could change an answer: nothing special, a query with a
    // wish for JSON, and a token of no session. The last one must still get 200, so the page asks
    // for no login.
    for (const auto& [target, headers] : std::vector<std::pair<std::string, Headers>>{
             {"/overlay/lower-third", {}},
             {"/overlay/lower-third?name=Pastor", {{"Accept", "application/json"}}},
             {"/overlay/lower-third", remote("not-a-session")},
         }) {
        SCOPED_TRACE(target);
        auto r = get(server.port(), target, headers);
        EXPECT_EQ(r.status, 200u);
        EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(r.body, page);
    }
    stop(server);
}

}  // namespace
}  // namespace orvane::test
