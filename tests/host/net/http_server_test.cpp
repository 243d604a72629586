// The HTTP server in process: body limits chosen per route before the body is read, large
// bodies on disk instead of in memory, HEAD, and a handler that throws.
#include "host/net/http_server.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "host/http/json_body.hpp"
#include "support/http_client.hpp"
#include "support/server_process.hpp"

namespace orvane::host::net {
namespace {

namespace fs = std::filesystem;

class InProcessServer : public ::testing::Test {
protected:
    void SetUp() override {
        auto router = std::make_shared<http::Router>();
        router->add({"POST"}, "/upload", [this](http::HttpRequest& req) { return describe(req); }, 8u << 20);
        router->add({"POST"}, "/small", [this](http::HttpRequest& req) { return describe(req); });
        router->add({"GET"}, "/boom", [](http::HttpRequest&) -> http::HttpResponse { throw std::runtime_error("disk gone"); });
        router->add({"GET"}, "/hello", [](http::HttpRequest&) { return http::HttpResponse::text(200, "hello"); });
        router->add({"GET"}, "/file", [this](http::HttpRequest& req) { return file_answer(req); });
        server = std::make_unique<HttpServer>(runtime, router, uploads.path());
        auto bound = server->bind("127.0.0.1", 0);
        ASSERT_TRUE(bound);
        port = *bound;
        server->start();
    }
    void TearDown() override {
        std::promise<void> drained;
        server->shutdown([&] { drained.set_value(); });
        drained.get_future().wait();
    }
    http::HttpResponse describe(http::HttpRequest& req) {
        std::string kind = req.body_error == http::BodyError::TooLarge ? "too-large"
                           : req.body_file                              ? "file"
                                                                        : "memory";
        if (req.body_file) seen_file = *req.body_file;
        return http::HttpResponse::text(200, kind + " " + std::to_string(req.body_size()));
    }

    // A file body: "from" and "length" from the query, over the file at `served`.
    http::HttpResponse file_answer(http::HttpRequest& req) {
        auto fd = std::make_shared<infra::fs::UniqueFd>(::open(served.c_str(), O_RDONLY | O_CLOEXEC));
        http::HttpResponse res;
        res.status = 206;
        res.headers.set("Content-Type", "application/octet-stream");
        auto amp = req.query.find('&');
        res.file_body = http::FileBody{fd, std::stoull(req.query.substr(0, amp)), std::stoull(req.query.substr(amp + 1))};
        return res;
    }

    Runtime runtime;
    test::TempDir uploads;
    fs::path served;
    std::unique_ptr<HttpServer> server;
    std::uint16_t port = 0;
    fs::path seen_file;
};

TEST_F(InProcessServer, LimitsComeFromTheRouteAndLargeBodiesGoToDisk) {
    struct Case {
        std::string target;
        std::size_t size;
        std::string answer;
    };
    const Case cases[] = {
        {"/upload", 5u << 20, "file " + std::to_string(5u << 20)},
        {"/upload", 9u << 20, "too-large 0"},
        {"/small", 3u << 20, "too-large 0"},
        {"/small", 1000, "memory 1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + " " + std::to_string(c.size));
        auto reply = test::request(port, test::Call{"POST", c.target, {}, std::string(c.size, 'a')});
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.body, c.answer);
    }
    ASSERT_FALSE(seen_file.empty());
    EXPECT_FALSE(fs::exists(seen_file)) << "the upload's temporary file outlived the request";
}

TEST_F(InProcessServer, HeadKeepsTheLengthAndAThrowingHandlerAnswers500) {
    auto head = test::request(port, test::Call{"HEAD", "/hello", {}, {}});
    EXPECT_EQ(head.status, 200u);
    EXPECT_EQ(head.header("Content-Length"), "5");
    EXPECT_TRUE(head.body.empty());
    auto boom = test::get(port, "/boom");
    EXPECT_EQ(boom.status, 500u);
    EXPECT_EQ(boom.body, R"({"error":"blocking_task_failed","message":"disk gone"})");
    EXPECT_EQ(test::get(port, "/hello").body, "hello");  // the server goes on
}

TEST_F(InProcessServer, FileBodiesAreSentInPiecesAndAShortFileClosesTheConnection) {
    std::string content;
    for (int i = 0; i < 700000; ++i) content += char('a' + i % 26);
    served = uploads.path() / "served.bin";
    std::ofstream(served, std::ios::binary) << content;

    auto whole = test::get(port, "/file?0&700000");
    EXPECT_EQ(whole.status, 206u);
    EXPECT_EQ(whole.header("Content-Length"), "700000");
    EXPECT_EQ(whole.body, content);

    auto middle = test::get(port, "/file?262140&300000");
    EXPECT_EQ(middle.body, content.substr(262140, 300000));

    auto head = test::request(port, test::Call{"HEAD", "/file?10&20", {}, {}});
    EXPECT_EQ(head.header("Content-Length"), "20");
    EXPECT_TRUE(head.body.empty());

    // Promised more than the file holds: the client sees a body cut short, never a wrong one.
    auto short_file = test::get(port, "/file?699990&100");
    EXPECT_NE(short_file.body.size(), 100u);
    EXPECT_EQ(test::get(port, "/hello").body, "hello");
}

}  // namespace
}  // namespace orvane::host::net
