// How the songs routes answer a service call that fails outright (the blocking task fails).
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/routes/songs_routes.hpp"

namespace orvane::host {
namespace {

using app::songbook::SourceError;
using domain::songbook::Collection;
using domain::songbook::Song;

// Throws on its first `failures` calls of any operation.
class FlakySource final : public app::songbook::SongbookSource {
public:
    // Set by a test after the router is built; zero means that nothing throws.
    int failures = 0;
    int calls = 0;

    std::vector<Collection> collections() override {
        trip();
        Collection c;
        c.id = c.title = "hymns";
        return {c};
    }
    // Neither throws nor counts, so `calls` covers the other four operations.
    std::optional<Collection> collection(const std::string&) override { return std::nullopt; }
    app::Expected<std::vector<Song>, SourceError> songs(const std::string&, bool) override {
        trip();
        return std::vector<Song>{};
    }
    app::Expected<std::optional<Song>, SourceError> song(const std::string&, const std::string&) override {
        trip();
        return std::optional<Song>{};
    }
    app::Expected<std::vector<Song>, SourceError> search(const std::string&, const std::string&, bool,
                                                         std::size_t) override {
        trip();
        return std::vector<Song>{};
    }

private:
    void trip() {
        // The call is counted before it throws. With `failures` = 1 the first call compares 0 < 1
        // and throws, the second compares 1 < 1 and passes.
        if (calls++ < failures) throw std::runtime_error("disk gone");
    }
};

struct Rig {
    // Shared with the service, so a test can set failures and read the count from outside. It must
    // be declared before `router`, which uses it.
    std::shared_ptr<FlakySource> source = std::make_shared<FlakySource>();
    http::Router router = routes::songs_router(
        {std::make_shared<app::songbook::SongbookService>(app::songbook::SongbookPorts{source, {}, {}, {}, {}}),
         nullptr});

    http::HttpResponse get(const std::string& target) {
        http::HttpRequest r;
        r.method = "GET";
        r.target = target;
        auto q = target.find('?');
        // "/api/v1/songs/search?q=x" splits into the path and "q=x". Without a question mark the
        // position is `npos` and the whole target is the path.
        r.path = target.substr(0, q);
        if (q != std::string::npos) r.query = target.substr(q + 1);
        return router.handle(r);
    }
};

TEST(SongsRouteFailures, TheCollectionListIsTriedTwiceThenAnswersAnEmptyList) {
    Rig once;
    once.source->failures = 1;
    EXPECT_EQ(once.get("/api/v1/songs/collections").body.substr(0, 10), R"([{"id":"hy)");
    // One failed call plus one successful retry.
    EXPECT_EQ(once.source->calls, 2);

    Rig twice;
    twice.source->failures = 2;
    auto reply = twice.get("/api/v1/songs/collections");
    // Two failures look like an empty library to the client, not like an error.
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, "[]");
    EXPECT_EQ(twice.source->calls, 2);
}

TEST(SongsRouteFailures, OtherReadsAnswerJoinError) {
    for (const char* target : {"/api/v1/songs/search?q=x", "/api/v1/songs/hymns", "/api/v1/songs/hymns/1"}) {
        // A new rig for each target, so the counter starts at zero.
        Rig rig;
        rig.source->failures = 1;
        auto reply = rig.get(target);
        EXPECT_EQ(reply.status, 500u) << target;
        EXPECT_EQ(reply.body, R"({"error":"join_error: disk gone"})") << target;
        // A retry would have succeeded, since just the first call fails.
        EXPECT_EQ(rig.source->calls, 1) << "never retried: " << target;
    }
}

}  // namespace
}  // namespace orvane::host
