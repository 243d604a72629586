// The HTTP server in process: body limits chosen per route before the body is read, large
// bodies on disk instead of in memory, HEAD, and a handler that throws.
#include "host/net/http_server.hpp"

#include <gtest/gtest.h>

#include <filesystem>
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

    Runtime runtime;
    test::TempDir uploads;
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

}  // namespace
}  // namespace orvane::host::net
