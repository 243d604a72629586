// Request framing against the running binary: a body whose length cannot be trusted is answered
// once and the connection closed, so the bytes after it are never read as a request of their
// own; framing that can be trusted is read and the request behind it served.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e_calls.hpp"
#include "support/http_client.hpp"
#include "support/raw_socket.hpp"
#include "support/server_process.hpp"

namespace orvane::test {
namespace {

TEST(HttpFraming, BodiesOfUnknownLengthAreAnsweredOnceAndTheConnectionClosed) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output();

    // Each request is followed by this one. The pairing route reads JSON, "[]" gives 422
    // before any pairing attempt, so no case counts against the pairing limiter.
    const std::string next = "GET /api/v1/info HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const std::string post = "POST /api/v1/pairing/verify HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    const std::string chunked_array = "1\r\n[\r\n1\r\n]\r\n0\r\n\r\n";
    struct Case {
        std::string name;
        std::string head;  // request line and headers, without the empty line
        std::string body;
        std::string answer;  // how the first answer begins
        bool next_served;
    };
    const Case cases[] = {
        {"unknown coding", post + "Transfer-Encoding: xchunked\r\n", chunked_array, "HTTP/1.1 400", false},
        {"chunked not last", post + "Transfer-Encoding: chunked, gzip\r\n", chunked_array, "HTTP/1.1 400", false},
        {"chunked twice", post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", chunked_array, "HTTP/1.1 400", false},
        {"chunked with a parameter", post + "Transfer-Encoding: chunked;q=1\r\n", chunked_array, "HTTP/1.1 400", false},
        {"empty coding list", post + "Transfer-Encoding: ,\r\n", chunked_array, "HTTP/1.1 400", false},
        {"coding not decoded", post + "Transfer-Encoding: gzip, chunked\r\n", chunked_array, "HTTP/1.1 501", false},
        {"coding folded onto a second line", post + "Transfer-Encoding: gzip,\r\n chunked\r\n", chunked_array, "HTTP/1.1 501", false},
        {"space before the colon", post + "Transfer-Encoding : chunked\r\n", chunked_array, "HTTP/1.1 400", false},
        {"length beside chunked", post + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n", chunked_array, "HTTP/1.1 400", false},
        {"length before chunked", post + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n", chunked_array, "HTTP/1.1 400", false},
        {"two lengths that differ", post + "Content-Length: 2\r\nContent-Length: 3\r\n", "[] ", "HTTP/1.1 400", false},
        {"length not a number", post + "Content-Length: 2x\r\n", "[]", "HTTP/1.1 400", false},
        {"negative length", post + "Content-Length: -2\r\n", "[]", "HTTP/1.1 400", false},
        {"length with a sign", post + "Content-Length: +2\r\n", "[]", "HTTP/1.1 400", false},
        {"length beyond 64 bits", post + "Content-Length: 99999999999999999999999\r\n", "[]", "HTTP/1.1 400", false},
        {"chunk size overflows", post + "Transfer-Encoding: chunked\r\n", "fffffffffffffffffffff\r\n[]\r\n0\r\n\r\n", "HTTP/1.1 400", false},
        {"chunk size not hex", post + "Transfer-Encoding: chunked\r\n", "zz\r\n[]\r\n0\r\n\r\n", "HTTP/1.1 400", false},
        {"chunk longer than its data", post + "Transfer-Encoding: chunked\r\n", "9\r\n[]\r\n0\r\n\r\n", "HTTP/1.1 400", false},
        {"header line ended by a bare line feed", post + "Transfer-Encoding: chunked\n", chunked_array, "HTTP/1.1 400", false},
        // HTTP/1.0 knows no transfer codings: the request is answered, never followed.
        {"chunked in HTTP/1.0",
         "POST /api/v1/pairing/verify HTTP/1.0\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n", chunked_array,
         "HTTP/1.0 4", false},

        {"chunked in two chunks", post + "Transfer-Encoding: chunked\r\n", chunked_array, "HTTP/1.1 422", true},
        {"coding named in capitals", post + "Transfer-Encoding: Chunked\r\n", chunked_array, "HTTP/1.1 422", true},
        {"chunk extension", post + "Transfer-Encoding: chunked\r\n", "2;name=value\r\n[]\r\n0\r\n\r\n", "HTTP/1.1 422", true},
        {"the same length twice", post + "Content-Length: 2\r\nContent-Length: 2\r\n", "[]", "HTTP/1.1 422", true},
        {"plain length", post + "Content-Length: 2\r\n", "[]", "HTTP/1.1 422", true},
        {"no Host header", "GET /api/v1/info HTTP/1.1\r\n", "", "HTTP/1.1 200", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket raw(server.port());
        ASSERT_TRUE(raw.connected());
        ASSERT_TRUE(raw.send(c.head + "\r\n" + c.body + next));
        bool closed = false;
        auto reply = raw.read_until_closed(std::chrono::seconds(10), &closed);
        EXPECT_TRUE(reply.starts_with(c.answer)) << reply;
        EXPECT_EQ(answers_in(reply), c.next_served ? 2 : 1) << reply;
        EXPECT_EQ(reply.find("\"status\":\"online\"") != std::string::npos, c.next_served) << reply;
        EXPECT_TRUE(closed);
    }
    EXPECT_EQ(get(server.port(), "/api/v1/info").status, 200u) << server.output();
    stop(server);
}

}  // namespace
}  // namespace orvane::test
