// Songs put on air and stepped through on the running server (in process, port 0), over a
// collection file written with SQL: SHOW_SONG, NEXT and PREV on the socket, "next" and "prev"
// over HTTP, the next slide every screen is told of, and what a step that finds nothing sends.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/app_server.hpp"
#include "support/http_client.hpp"
#include "support/scratch_dir.hpp"
#include "support/songbook_files.hpp"
#include "support/ws_client.hpp"

namespace orvane::host {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Song 7 of "hymns": verse 1 of five lines, a chorus, verse 2. Song 8 lives only in "other".
const std::string kHymns = std::string(test::kFullSongbookSchema) + R"sql(
INSERT INTO info VALUES ('title', 'Гимны');
INSERT INTO songs (id, number, title, sort_number) VALUES (7, '12', 'Свят', 1);
INSERT INTO song_parts (id, song_id, part_type, label, text, chords_text, sort_order) VALUES
    (40, 7, 'verse', 'Куплет 1', 'раз
два
три
четыре
пять', 'C G
Am F', 1),
    (41, 7, 'chorus', 'Припев', 'Аллилуйя
аминь', NULL, 2),
    (42, 7, 'verse', 'Куплет 2', 'шесть', NULL, 3);
)sql";
const std::string kOther = std::string(test::kFullSongbookSchema) + R"sql(
INSERT INTO info VALUES ('title', 'Другие');
INSERT INTO songs (id, number, title, sort_number) VALUES (8, '1', 'Иной', 1);
INSERT INTO song_parts (id, song_id, part_type, label, text, sort_order) VALUES (80, 8, 'verse', 'К', 'один', 1);
)sql";

class LiveSteppingTest : public ::testing::Test {
protected:
    orvane::testing::ScratchDir data;
    std::unique_ptr<test::AppServer> server;
    test::WsClient ws;

    void SetUp() override {
        test::write_collection(data.path(), "hymns", kHymns);
        test::write_collection(data.path(), "other", kOther);
        server = std::make_unique<test::AppServer>(data.path());
        ASSERT_TRUE(ws.connect(server->port(), "/ws"));
        ASSERT_TRUE(ws.read_type("STATE_UPDATE"));
    }
    void command(const std::string& name, json payload = nullptr) {
        json m = {{"type", "COMMAND"}, {"command", name}};
        if (!payload.is_null()) m["payload"] = payload;
        ASSERT_TRUE(ws.send(m.dump()));
    }
    // The state of the next STATE_UPDATE, or null when none comes.
    json state(std::chrono::milliseconds wait = 5s) {
        auto m = ws.read_type("STATE_UPDATE", wait);
        return m ? json::parse(*m)["state"] : json();
    }
    json control(const std::string& action, unsigned status = 200) {
        auto reply = test::send_json(server->port(), "POST", "/api/v1/control/live", json{{"action", action}}.dump());
        EXPECT_EQ(reply.status, status) << reply.body;
        return json::parse(reply.body, nullptr, false);
    }
    static std::string at(const json& slide) {
        if (!slide.is_object()) return "none";
        return slide["partId"].get<std::string>() + "/" + std::to_string(slide["subIndex"].get<int>());
    }
};

TEST_F(LiveSteppingTest, SongWalkOnTheSocketAndOverHttp) {
    command("SHOW_SONG", {{"songId", "hymns:7"},
                          {"partId", "hymns-7-40"},
                          {"collectionId", "hymns"},
                          {"live", true},
                          {"background", {{"type", "image"}, {"value", "/backgrounds/Sunset.jpg"}}}});
    auto shown = state();
    ASSERT_TRUE(shown.is_object());
    EXPECT_EQ(shown["slide"]["id"], "song-hymns:7-hymns-7-40-sub-0");
    EXPECT_EQ(shown["slide"]["text"], "раз\nдва");
    EXPECT_EQ(shown["slide"]["chordsText"], "C G\nAm F");
    EXPECT_EQ(shown["slide"]["reference"], "№ 12 — Куплет 1 (1/3)");
    EXPECT_EQ(shown["nextSlide"]["id"], "song-hymns:7-hymns-7-40-sub-1") << "every screen sees what comes";

    // Line pairs, then the chorus, which remembers the verse it follows, then verse 2.
    // Each slide stepped to keeps the background of the one before.
    const char* walk[] = {"hymns-7-40/1", "hymns-7-40/2", "hymns-7-41/0", "hymns-7-42/0"};
    for (const char* expected : walk) {
        command("NEXT");
        auto s = state();
        EXPECT_EQ(at(s["slide"]), expected);
        EXPECT_EQ(s["slide"]["background"]["value"], "/backgrounds/Sunset.jpg") << expected;
    }
    auto end = state(200ms);
    EXPECT_TRUE(end.is_null());
    auto live = json::parse(test::get(server->port(), "/api/v1/live").body);
    EXPECT_EQ(live["slide"]["isSongEnd"], true);
    EXPECT_EQ(live["nextSlide"], nullptr);

    // Past the end: 200, unchanged, and no STATE_UPDATE.
    auto past = control("next");
    EXPECT_EQ(past["success"], true);
    EXPECT_EQ(at(past["liveState"]["slide"]), "hymns-7-42/0");
    command("NEXT");
    EXPECT_TRUE(state(300ms).is_null());

    auto back = control("prev");
    EXPECT_EQ(at(back["liveState"]["slide"]), "hymns-7-41/0");
    EXPECT_FALSE(back["liveState"]["slide"].contains("lastNonChorusPartId")) << "verse 2 carried none";
    EXPECT_EQ(at(state()["slide"]), "hymns-7-41/0");
    command("PREV");
    EXPECT_EQ(at(state()["slide"]), "hymns-7-40/2");
}

TEST_F(LiveSteppingTest, MissingAndUnreadableSongsChangeNothing) {
    // A song missing from the named collection is looked up in every collection.
    command("SHOW_SONG", {{"songId", "other:8"}, {"partId", "other-8-80"}, {"collectionId", "hymns"}, {"live", true}});
    EXPECT_EQ(state()["slide"]["id"], "song-other:8-other-8-80");

    command("SHOW_SONG", {{"songId", "hymns:99"}, {"partId", "x"}});
    auto refused = ws.read_type("ERROR");
    ASSERT_TRUE(refused);
    EXPECT_EQ(json::parse(*refused)["error"], "song_not_found");

    // A collection file that cannot be read: not found, and stepping from its slide finds nothing.
    command("SHOW_SONG", {{"songId", "hymns:7"}, {"partId", "hymns-7-42"}, {"live", true}});
    EXPECT_EQ(state()["slide"]["id"], "song-hymns:7-hymns-7-42");
    test::corrupt_table(data.path() / "songbook_modules" / "hymns.sng.sqlite3", "song_parts");
    command("PREV");
    command("SHOW_SONG", {{"songId", "hymns:7"}, {"partId", "hymns-7-40"}});
    // The step sends nothing, so the next message is the refusal.
    auto unreadable = ws.read();
    ASSERT_EQ(unreadable.kind, test::WsFrame::Kind::Text);
    EXPECT_EQ(json::parse(unreadable.text)["error"], "song_not_found") << unreadable.text;
    EXPECT_TRUE(state(300ms).is_null()) << "nothing was published";
    auto live = json::parse(test::get(server->port(), "/api/v1/live").body);
    EXPECT_EQ(live["slide"]["id"], "song-hymns:7-hymns-7-42");
}

TEST_F(LiveSteppingTest, ThePlanIsSteppedByEntryKeyWithItsBackground) {
    // Test mode starts with the demo plan active: the song item's two slides, then a verse.
    auto first = test::send_json(server->port(), "POST", "/api/v1/control/live",
                                 R"({"action":"show","slide":{"id":"slide-1024-1","text":"x",)"
                                 R"("planItemId":"item-song-1024::0"}})");
    ASSERT_EQ(first.status, 200u) << first.body;
    EXPECT_EQ(state()["nextSlide"]["planItemId"], "item-song-1024::1");
    auto next = control("next");
    EXPECT_EQ(next["liveState"]["slide"]["id"], "slide-1024-2");
    EXPECT_EQ(next["liveState"]["slide"]["planItemId"], "item-song-1024::1");
    EXPECT_EQ(next["liveState"]["slide"]["background"]["value"], "/backgrounds/CloudBlue.jpg");
    EXPECT_EQ(next["liveState"]["nextSlide"]["id"], "slide-jhn-3-16");
}

}  // namespace
}  // namespace orvane::host
