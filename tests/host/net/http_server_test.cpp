// The HTTP server in process: body limits chosen per route before the body is read, large
// bodies on disk instead of in memory, HEAD, a handler that throws, the exact bytes of answers,
// framing that cannot be trusted, slow headers, and large bodies handled a few at a time.
#include "host/net/http_server.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "host/http/json_body.hpp"
#include "host/net/input_gate.hpp"
#include "support/http_client.hpp"
#include "support/raw_socket.hpp"
#include "support/server_process.hpp"

namespace orvane::host::net {
namespace {

namespace fs = std::filesystem;

// Runs a real HttpServer on a loopback port for each test. The handlers report what they saw
// through their answers and the fixture's members. They capture the fixture, so TearDown must wait
// for the server to drain before those members go away.
class InProcessServer : public ::testing::Test {
protected:
    void SetUp() override {
        auto router = std::make_shared<http::Router>();
        // This route allows 8 MiB. The next one names no limit and gets the router's default,
        // which lies between the 1000 bytes and the 3 MiB that the tests send.
        router->add({"POST"}, "/upload", [this](http::HttpRequest& req) { return describe(req); }, 8u << 20);
        router->add({"POST"}, "/small", [this](http::HttpRequest& req) { return describe(req); });
        // The return type is spelled out because a lambda that only throws would otherwise be
        // deduced to return void.
        router->add({"GET"}, "/boom", [](http::HttpRequest&) -> http::HttpResponse { throw std::runtime_error("disk gone"); });
        router->add({"GET"}, "/hello", [](http::HttpRequest&) { return http::HttpResponse::text(200, "hello"); });
        router->add_inline({"GET"}, "/nothing", [](http::HttpRequest&) {
            http::HttpResponse res;
            res.status = 204;
            res.headers.set("X-Kind", "none");
            return res;
        });
        router->add({"GET"}, "/file", [this](http::HttpRequest& req) { return file_answer(req); });
        // The counter tells whether a request was really handled, which a test needs when a
        // request hidden behind a bad body must not be.
        router->add({"GET"}, "/count", [this](http::HttpRequest&) {
            ++counted;
            return http::HttpResponse::text(200, "counted");
        });
        router->add({"POST"}, "/large", [this](http::HttpRequest& req) {
            auto inside = ++large_inside;
            // Raises the recorded maximum without a lock. A failed exchange reloads `seen`, so the
            // loop tries again only while this value is still higher: with inside 2 and seen 1 it
            // stores 2, but if another thread has stored 3 meanwhile, it stops.
            for (auto seen = most_inside.load(); inside > seen && !most_inside.compare_exchange_weak(seen, inside);) {
            }
            // Held long enough for the others to pile up behind the gate.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            --large_inside;
            return http::HttpResponse::text(200, std::to_string(req.body.size()));
        });
        // timeouts() is virtual and is called here rather than in a constructor, so a derived
        // fixture's limits take effect.
        server = std::make_unique<HttpServer>(runtime, router, uploads.path(), timeouts());
        // Port 0 lets the system pick a free port, and the one actually bound is returned for the
        // clients to use.
        auto bound = server->bind("127.0.0.1", 0);
        ASSERT_TRUE(bound);
        port = *bound;
        server->start();
    }
    void TearDown() override {
        std::promise<void> drained;
        // The callback refers to the local promise, so this function must not return before the
        // callback has run; the wait below guarantees that.
        server->shutdown([&] { drained.set_value(); });
        drained.get_future().wait();
    }
    virtual ConnectionTimeouts timeouts() const { return {}; }
    http::HttpResponse describe(http::HttpRequest& req) {
        // The error is checked first, because a refused body still reaches the handler, with size
        // 0. The answer names where the body was kept and how long it is, such as "memory 1000".
        std::string kind = req.body_error == http::BodyError::TooLarge ? "too-large"
                           : req.body_file                              ? "file"
                                                                        : "memory";
        // Remembered so that a test can look for the file once the request is over.
        if (req.body_file) seen_file = *req.body_file;
        return http::HttpResponse::text(200, kind + " " + std::to_string(req.body_size()));
    }

    // A file body: "from" and "length" from the query, over the file at `served`.
    http::HttpResponse file_answer(http::HttpRequest& req) {
        // The response shares ownership of the descriptor, which keeps the file open after this
        // handler returns, while the body is being sent.
        auto fd = std::make_shared<infra::fs::UniqueFd>(::open(served.c_str(), O_RDONLY | O_CLOEXEC));
        http::HttpResponse res;
        res.status = 206;
        res.headers.set("Content-Type", "application/octet-stream");
        auto amp = req.query.find('&');
        // The query "262140&300000" gives offset 262140 and length 300000. The length is not
        // compared with the file's size, which lets a test promise more than there is.
        res.file_body = http::FileBody{fd, std::stoull(req.query.substr(0, amp)), std::stoull(req.query.substr(amp + 1))};
        return res;
    }

    // Members are destroyed in reverse order, so the server goes before the upload directory and
    // the runtime that it was built with.
    Runtime runtime;
    test::TempDir uploads;
    fs::path served;
    std::unique_ptr<HttpServer> server;
    std::uint16_t port = 0;
    fs::path seen_file;
    // These counters are atomic because handlers change them on the server's threads while the
    // test reads them on its own.
    std::atomic<int> counted{0};
    std::atomic<int> large_inside{0};
    std::atomic<int> most_inside{0};
};

TEST_F(InProcessServer, LimitsComeFromTheRouteAndLargeBodiesGoToDisk) {
    struct Case {
        std::string target;
        std::size_t size;
        std::string answer;
    };
    // 5 MiB is within the 8 MiB of /upload and goes to a file, while 9 MiB is over it. 3 MiB would
    // fit /upload but not /small, which shows that the limit belongs to the route.
    const Case cases[] = {
        {"/upload", 5u << 20, "file " + std::to_string(5u << 20)},
        {"/upload", 9u << 20, "too-large 0"},
        {"/small", 3u << 20, "too-large 0"},
        {"/small", 1000, "memory 1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + " " + std::to_string(c.size));
        auto reply = test::request(port, test::Call{"POST", c.target, {}, std::string(c.size, 'a')});
        // The status is 200 even for a body that is too large, since the handler itself answers
        // and reports the error as text.
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.body, c.answer);
    }
    // Only the 5 MiB case sets this path. Were it empty, the check below would pass without having
    // looked at any file.
    ASSERT_FALSE(seen_file.empty());
    EXPECT_FALSE(fs::exists(seen_file)) << "the upload's temporary file outlived the request";
}

TEST_F(InProcessServer, HeadKeepsTheLengthAndAThrowingHandlerAnswers500) {
    auto head = test::request(port, test::Call{"HEAD", "/hello", {}, {}});
    EXPECT_EQ(head.status, 200u);
    // The length is that of "hello", the body a GET would have brought.
    EXPECT_EQ(head.header("Content-Length"), "5");
    EXPECT_TRUE(head.body.empty());
    auto boom = test::get(port, "/boom");
    EXPECT_EQ(boom.status, 500u);
    // The exception's own text becomes the message.
    EXPECT_EQ(boom.body, R"({"error":"blocking_task_failed","message":"disk gone"})");
    EXPECT_EQ(test::get(port, "/hello").body, "hello");  // the server goes on
}

TEST_F(InProcessServer, FileBodiesAreSentInPiecesAndAShortFileClosesTheConnection) {
    std::string content;
    // The repeating alphabet gives neighbouring bytes different values, so a range that starts one
    // byte off does not compare equal.
    for (int i = 0; i < 700000; ++i) content += char('a' + i % 26);
    served = uploads.path() / "served.bin";
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before the first request.
    std::ofstream(served, std::ios::binary) << content;

    auto whole = test::get(port, "/file?0&700000");
    EXPECT_EQ(whole.status, 206u);
    EXPECT_EQ(whole.header("Content-Length"), "700000");
    EXPECT_EQ(whole.body, content);

    // The range starts four bytes before 256 KiB and ends at 562140, well inside the file, so
    // neither end falls on a round offset.
    auto middle = test::get(port, "/file?262140&300000");
    EXPECT_EQ(middle.body, content.substr(262140, 300000));

    auto head = test::request(port, test::Call{"HEAD", "/file?10&20", {}, {}});
    EXPECT_EQ(head.header("Content-Length"), "20");
    EXPECT_TRUE(head.body.empty());

    // Promised more than the file holds: the client sees a body cut short, never a wrong one.
    auto short_file = test::get(port, "/file?699990&100");
    // Only 10 bytes remain after offset 699990, so the promised 100 cannot be delivered.
    EXPECT_NE(short_file.body.size(), 100u);
    EXPECT_EQ(test::get(port, "/hello").body, "hello");
}

}  // namespace
}  // namespace orvane::host::net

namespace orvane::host::net {
namespace {

// Every case ends its body with a second request: were the body's length misread, that request
// would be answered too.
TEST_F(InProcessServer, FramingThatCannotBeTrustedIsAnsweredOnceAndTheConnectionClosed) {
    struct Case {
        std::string name;
        std::string framing;
        std::string body;
        std::string status;
    };
    // A well-formed chunked body: five bytes, then the closing empty chunk. Cases that use it can
    // therefore be refused only for their headers.
    const std::string chunked_body = "5\r\nhello\r\n0\r\n\r\n";
    // Headers or chunk sizes that are malformed or contradict each other get 400. "gzip, chunked"
    // is valid framing with a coding the server does not decode, hence 501. The overflowing size
    // has more than the sixteen hex digits that fit in 64 bits.
    const Case cases[] = {
        {"unknown coding", "Transfer-Encoding: xchunked\r\n", chunked_body, "400"},
        {"chunked not last", "Transfer-Encoding: chunked, gzip\r\n", chunked_body, "400"},
        {"chunked twice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", chunked_body, "400"},
        {"chunked with a parameter", "Transfer-Encoding: chunked;q=1\r\n", chunked_body, "400"},
        {"empty coding list", "Transfer-Encoding: ,\r\n", chunked_body, "400"},
        {"length beside chunked", "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n", chunked_body, "400"},
        {"coding not decoded", "Transfer-Encoding: gzip, chunked\r\n", chunked_body, "501"},
        {"chunk size overflows", "Transfer-Encoding: chunked\r\n", "fffffffffffffffffffff\r\nhello\r\n0\r\n\r\n", "400"},
        {"chunk size not hex", "Transfer-Encoding: chunked\r\n", "zz\r\nhello\r\n0\r\n\r\n", "400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RawSocket raw(port);
        ASSERT_TRUE(raw.connected());
        raw.send("POST /small HTTP/1.1\r\nHost: hall\r\n" + c.framing + "\r\n" + c.body +
                 "GET /count HTTP/1.1\r\nHost: hall\r\n\r\n");
        bool closed = false;
        // The flag tells a connection closed by the server from a read that merely ran out of
        // time.
        auto reply = raw.read_until_closed(std::chrono::seconds(10), &closed);
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + c.status)) << reply;
        EXPECT_EQ(test::answers_in(reply), 1) << reply;
        EXPECT_TRUE(closed);
    }
    // Checked after all cases: not one of the trailing requests reached its handler.
    EXPECT_EQ(counted, 0);
}

// The exact bytes of answers on one connection: HTTP/1.0 asking to keep the connection, a
// bodiless status, a method the path does not serve, HEAD, and the close asked for at the end.
TEST_F(InProcessServer, AnswersAreWrittenByteForByte) {
    test::RawSocket raw(port);
    ASSERT_TRUE(raw.connected());
    // All four requests are sent at once and must be answered in order. HTTP/1.0 closes by
    // default, so the first has to ask for keep-alive or the others would go unanswered.
    raw.send("GET /hello HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"
             "GET /nothing HTTP/1.1\r\nHost: hall\r\n\r\n"
             "POST /hello HTTP/1.1\r\nHost: hall\r\nContent-Length: 0\r\n\r\n"
             "HEAD /hello HTTP/1.1\r\nHost: hall\r\nConnection: close\r\n\r\n");
    bool closed = false;
    auto replies = raw.read_until_closed(std::chrono::seconds(10), &closed);
    const std::string text = "Content-Type: text/plain; charset=utf-8\r\n";
    // The 204 carries no Content-Length. The 405 lists HEAD although the route was added for GET
    // alone, and the last answer gives the length 5 with no body after it.
    EXPECT_EQ(replies, "HTTP/1.0 200 OK\r\n" + text + "Content-Length: 5\r\nConnection: keep-alive\r\n\r\nhello" +
                           "HTTP/1.1 204 No Content\r\nX-Kind: none\r\n\r\n" +
                           "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET,HEAD\r\nContent-Length: 0\r\n\r\n" +
                           "HTTP/1.1 200 OK\r\n" + text + "Content-Length: 5\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(closed);

    test::RawSocket plain(port);
    // Without keep-alive an HTTP/1.0 connection ends after one answer, and no Connection header is
    // written.
    plain.send("GET /hello HTTP/1.0\r\n\r\n");
    EXPECT_EQ(plain.read_until_closed(std::chrono::seconds(10), &closed),
              "HTTP/1.0 200 OK\r\n" + text + "Content-Length: 5\r\n\r\nhello");
    EXPECT_TRUE(closed);
}

TEST_F(InProcessServer, ChunkedBodiesAndRequestsWithoutHostAreServed) {
    test::RawSocket chunked(port);
    // Coding names are case-insensitive, so "Chunked" is accepted. The second request begins right
    // after the final chunk and is served only if the body's end was found exactly.
    chunked.send("POST /small HTTP/1.1\r\nHost: hall\r\nTransfer-Encoding: Chunked\r\n\r\n"
                 "5\r\nhello\r\n0\r\n\r\nGET /count HTTP/1.1\r\nHost: hall\r\nConnection: close\r\n\r\n");
    auto both = chunked.read_until_closed(std::chrono::seconds(10));
    // Five is the decoded size; the chunk framing is not counted.
    EXPECT_NE(both.find("memory 5"), std::string::npos) << both;
    EXPECT_NE(both.find("counted"), std::string::npos) << both;

    test::RawSocket hostless(port);
    hostless.send("GET /hello HTTP/1.1\r\nConnection: close\r\n\r\n");
    auto reply = hostless.read_until_closed(std::chrono::seconds(10));
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
}

TEST_F(InProcessServer, LargeBodiesAreHandledAFewAtATime) {
    constexpr int kSenders = 6;
    std::vector<std::future<test::Reply>> replies;
    for (int i = 0; i < kSenders; ++i)
        replies.push_back(std::async(std::launch::async, [this] {
            // One byte over the limit is enough to count as a large input. Each sender runs on its
            // own thread, so that the requests overlap.
            return test::request(port, test::Call{"POST", "/large", {}, std::string(kLargeInputBytes + 1, 'a')});
        }));
    for (auto& r : replies) {
        auto reply = r.get();
        // Every sender gets a full answer: requests beyond the limit wait their turn and are not
        // refused.
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.body, std::to_string(kLargeInputBytes + 1));
    }
    // The lower bound proves that the handler recorded anything at all; without it the upper bound
    // would also hold for a count of 0.
    EXPECT_GE(most_inside, 1);
    EXPECT_LE(most_inside, static_cast<int>(kLargeInputsAtOnce));
}

// The same server with a long idle limit of 20 seconds and only 400 milliseconds for headers, so a
// test can tell which of the two closed a connection.
class ShortHeaderLimit : public InProcessServer {
protected:
    ConnectionTimeouts timeouts() const override {
        return {std::chrono::seconds(20), std::chrono::milliseconds(400)};
    }
};

TEST_F(ShortHeaderLimit, HeadersSentSlowlyAreCutOffWhileAnIdleConnectionWaits) {
    const std::string request = "GET /hello HTTP/1.1\r\nHost: hall\r\n\r\n";
    // One connection stays silent, one goes idle after a complete answer, and one starts a request
    // that it never finishes.
    test::RawSocket silent(port), keep_alive(port), drip(port);
    keep_alive.send(request);
    ASSERT_NE(keep_alive.read_until("hello", std::chrono::seconds(10)).find("hello"), std::string::npos);

    // One byte every 50 ms keeps each read short, but the headers never complete in time.
    auto started = std::chrono::steady_clock::now();
    bool drip_closed = false;
    // The text is 241 bytes without the blank line that ends headers. At 50 ms each, sending it
    // all would take about 12 seconds, while the header limit passes after roughly eight bytes.
    for (char c : std::string("GET /hello HTTP/1.1\r\nHost: hall\r\nX-Slow: " + std::string(200, 'z'))) {
        if (!drip.send(std::string(1, c))) break;
        // This read does two jobs: its timeout spaces the bytes out, and it notices when the
        // server answers or closes.
        if (!drip.read_until_closed(std::chrono::milliseconds(50), &drip_closed).empty() || drip_closed) break;
    }
    // The loop may have stopped on a failed send or on an answer, before the close itself was
    // seen.
    if (!drip_closed) drip.read_until_closed(std::chrono::seconds(5), &drip_closed);
    EXPECT_TRUE(drip_closed);
    // Five seconds is far below both the 20-second idle limit and the time the full text needs, so
    // only the header limit explains the close.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    // Connections that have not begun a request keep the idle limit.
    for (auto* idle : {&silent, &keep_alive}) {
        // The silent connection sends its first request here and the other its second. Both must
        // still be open, as the time spent waiting did not count against the header limit.
        ASSERT_TRUE(idle->send(request));
        EXPECT_NE(idle->read_until("hello", std::chrono::seconds(10)).find("hello"), std::string::npos);
    }
}

}  // namespace
}  // namespace orvane::host::net
