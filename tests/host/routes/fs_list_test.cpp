#include "host/routes/fs_list.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "host/http/json_body.hpp"
#include "infrastructure/host/system_directory_browser.hpp"
#include "support/scratch_dir.hpp"

namespace orvane::host::routes {
namespace {

namespace fs = std::filesystem;

std::string percent_encode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class FsListTest : public ::testing::Test {
protected:
    http::HttpResponse get(const std::string& query) {
        http::HttpRequest r;
        r.method = "GET";
        r.path = "/api/v1/admin/fs/list";
        r.query = query;
        r.target = r.path + (query.empty() ? "" : "?" + query);
        return router.handle(r);
    }

    http::Router router = fs_list_routes(
        {std::make_shared<app::host::HostService>(std::make_shared<infra::host::SystemDirectoryBrowser>())});
    orvane::testing::ScratchDir dir;
};

TEST_F(FsListTest, ListsOneLevelWithSortedKeysAndEntries) {
    for (const char* d : {"Zeta", "Music", "apps", ".config", "my music"}) fs::create_directory(dir.path() / d);
    dir.write("song.mp3", "x");
    const std::string root = dir.path().string();

    auto res = get("path=" + percent_encode(root));
    EXPECT_EQ(res.status, 200u);
    http::Json want = {
        {"items",
         {{{"name", "apps"}, {"path", root + "/apps"}},
          {{"name", "Music"}, {"path", root + "/Music"}},
          {{"name", "my music"}, {"path", root + "/my music"}},
          {{"name", "Zeta"}, {"path", root + "/Zeta"}}}},
        {"parent", dir.path().parent_path().string()},
        {"path", root},
    };
    EXPECT_EQ(res.body, want.dump());

    // "+" reads as a space.
    res = get("path=" + percent_encode(root) + "/my+music");
    EXPECT_EQ(res.status, 200u);
    EXPECT_EQ(res.body, (http::Json{{"items", http::Json::array()}, {"parent", root}, {"path", root + "/my music"}}.dump()));
}

TEST_F(FsListTest, StartingPointsHaveANullParent) {
    for (const char* query : {"", "path=", "path=+%20", "other=1"}) {
        auto res = get(query);
        ASSERT_EQ(res.status, 200u) << query;
        auto body = http::Json::parse(res.body);
        EXPECT_TRUE(body["parent"].is_null()) << query;
        EXPECT_EQ(body["path"], "") << query;
        EXPECT_EQ(body["items"][0], (http::Json{{"name", "/"}, {"path", "/"}})) << query;
    }
}

TEST_F(FsListTest, ClimbingPathsAreRefused) {
    for (const char* path : {"/home/../etc", "..", "a\\..\\b", "../x"}) {
        auto res = get("path=" + percent_encode(path));
        EXPECT_EQ(res.status, 403u) << path;
        EXPECT_EQ(res.body, R"({"error":"forbidden_path_traversal"})") << path;
    }
    EXPECT_EQ(get("path=" + percent_encode(dir.path().string() + "/...")).status, 200u);
}

TEST_F(FsListTest, AQueryWithPathTwiceIsRefusedByTheQueryReader) {
    auto res = get("path=/&path=/home");
    EXPECT_EQ(res.status, 400u);
    EXPECT_EQ(res.body, "Failed to deserialize query string: duplicate field `path`");
}

TEST_F(FsListTest, AFailingBrowserAnswersInternalError) {
    struct Throwing : app::host::DirectoryBrowser {
        app::Expected<domain::host::DirectoryListing, app::host::HostError> list(const std::string&) override {
            throw std::runtime_error("disk gone");
        }
    };
    auto failing = fs_list_routes({std::make_shared<app::host::HostService>(std::make_shared<Throwing>())});
    http::HttpRequest r;
    r.method = "GET";
    r.path = "/api/v1/admin/fs/list";
    r.query = "path=/x";
    auto res = failing.handle(r);
    EXPECT_EQ(res.status, 500u);
    EXPECT_EQ(res.body, R"({"error":"internal_error","message":"disk gone"})");
}

}  // namespace
}  // namespace orvane::host::routes
