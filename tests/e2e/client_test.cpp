// The built-in web client as the fallback of the running server.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "support/http_client.hpp"
#include "support/server_process.hpp"

namespace orvane::test {
namespace {

// The server and its directory are static, so they are set up once and shared by the tests of this
// suite, which only send requests.
class ClientFallback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        override_dir_ = new TempDir();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the server starts. The two names cover an extension in capitals and a name without one.
        std::ofstream(override_dir_->path() / "LOGO.PNG") << "png";
        std::ofstream(override_dir_->path() / "README") << "plain";
        // The blanks around the path must be trimmed, or the two files would not be found.
        server_ = new ServerProcess({{"ORVANE_CLIENT_DIR", "  " + override_dir_->path().string() + "  "}});
        ASSERT_TRUE(server_->start()) << server_->output();
    }
    // The process has to end before its directory is deleted.
    static void TearDownTestSuite() {
        server_->signal(SIGINT);
        server_->wait_exit();
        delete server_;
        delete override_dir_;
    }
    static ServerProcess* server_;
    static TempDir* override_dir_;
};
ServerProcess* ClientFallback::server_ = nullptr;
TempDir* ClientFallback::override_dir_ = nullptr;

// An empty cache means that the header must be absent, while an empty body means that the body is
// not compared.
struct FallbackCase {
    std::string method;
    std::string target;
    unsigned status;
    std::string content_type;
    std::optional<std::string> cache;
    std::optional<std::string> body;
};

TEST_F(ClientFallback, AnswersByPathAsTheTableSays) {
    const std::string html = "text/html; charset=utf-8";
    const std::string text = "text/plain; charset=utf-8";
    const std::string js = "text/javascript; charset=utf-8";
    const std::string immutable = "public, max-age=31536000, immutable";
    // A path that matches no file gets the page if its last segment has no extension, and 404 if
    // it has one: "/v1.2/page" has its dot in an earlier segment and gets the page, "/missing.js"
    // does not. "/api" is kept apart with a JSON answer, but "/apix" is an ordinary page. A
    // doubled slash and a query do not hide an asset.
    std::vector<FallbackCase> cases = {
        {"GET", "/", 200, html, "no-cache", {}},
        {"GET", "/songs/123", 200, html, "no-cache", {}},
        {"GET", "/v1.2/page", 200, html, "no-cache", {}},
        {"GET", "/missing.js", 404, text, std::nullopt, "not found"},
        {"GET", "/api", 404, "application/json", std::nullopt, R"({"error":"not_found"})"},
        {"GET", "/apix", 200, html, "no-cache", {}},
        {"GET", "//assets/index-3f9a1c2e.js", 200, js, immutable, {}},
        {"GET", "/assets/index-3f9a1c2e.js?v=2", 200, js, immutable, {}},
        {"GET", "/../x", 200, html, "no-cache", {}},
        {"GET", "/..%2fx.txt", 404, text, std::nullopt, "not found"},
        {"GET", "/LOGO.PNG", 200, "image/png", "no-cache", "png"},
        {"GET", "/README", 200, "application/octet-stream", "no-cache", "plain"},
        {"POST", "/some/page", 200, html, "no-cache", {}},
        {"DELETE", "/index.html", 200, html, "no-cache", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        auto r = request(server_->port(), Call{c.method, c.target, {}, {}});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.header("Content-Type").value_or(""), c.content_type);
        // Both sides are optional, so a missing header equals std::nullopt and an unexpected one
        // fails.
        EXPECT_EQ(r.header("Cache-Control"), c.cache);
        if (c.body) {
            EXPECT_EQ(r.body, *c.body);
        }
    }
}

TEST_F(ClientFallback, HeadAnswersLikeGetWithoutBody) {
    auto g = get(server_->port(), "/");
    auto h = request(server_->port(), Call{"HEAD", "/", {}, {}});
    EXPECT_EQ(h.status, 200u);
    EXPECT_TRUE(h.body.empty());
    // HEAD must announce the length of the page that GET sends, though its own body is empty.
    EXPECT_EQ(h.header("Content-Length"), std::to_string(g.body.size()));
    EXPECT_NE(g.body.find("<!doctype html>"), std::string::npos);
}

}  // namespace
}  // namespace orvane::test
