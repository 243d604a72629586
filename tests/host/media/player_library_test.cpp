// The track list of the running server: the start-up scan with "tracks.json", deletion of
// tracks and their files, the rescan after a settings change and the test reset.
#include <gtest/gtest.h>

#include "domain/media/track.hpp"
#include "host/media/player_fixture.hpp"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using domain::media::stable_track_id;
using orvane::testing::write_wav;

void three_tracks(const fs::path& media) {
    write_wav(media / "b hymn #2.wav", 8000 * 3);
    write_wav(media / "A.wav", 8000);
    write_wav(media / "c.wav", 4000);
    put_file(media.parent_path() / "tracks.json",
             R"({"c.wav": {"title": "Closing", "artist": "Choir", "linkedSongId": "song-7", "duration": 99}})");
}

TEST(PlayerLibrary, StartsWithTheScanAndTheStoredDetails) {
    PlayerServer s(three_tracks);
    auto reply = s.get("/api/v1/player/tracks");
    ASSERT_EQ(reply.status, 200u);
    auto list = nlohmann::ordered_json::parse(reply.body);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["fileName"], "A.wav");
    EXPECT_EQ(list[1]["fileName"], "b hymn #2.wav");
    EXPECT_EQ(list[1]["url"], "/api/v1/player/fs/stream?path=b hymn #2.wav");  // not percent-encoded
    EXPECT_EQ(list[2].dump(),
              R"({"id":")" + stable_track_id("c.wav") +
                  R"(","title":"Closing","artist":"Choir","category":"minus","fileName":"c.wav","fileSize":8044,)"
                  R"("duration":0.5,"pitchSemi":0,"linkedSongId":"song-7","url":"/api/v1/player/fs/stream?path=c.wav"})");
    EXPECT_FALSE(list[0].contains("linkedSongId"));
}

TEST(PlayerLibrary, DeletingATrackRemovesItsFileAndDetailsUnlessAnotherTrackNamesTheFile) {
    PlayerServer s(three_tracks);
    auto ws = s.socket();
    // The greeting comes once the server has subscribed the socket: nothing published after it is missed.
    ASSERT_TRUE(ws->read_type("STATE_UPDATE"));
    const auto a = stable_track_id("A.wav");
    const auto c = stable_track_id("c.wav");
    s.post("/api/v1/player/control", R"({"action":"play","trackId":")" + c + R"("})");
    ASSERT_EQ(next_player_state(*ws)["currentTrackId"], c);

    // The loaded track: playback stops, its file and its stored details go.
    auto deleted = s.send("DELETE", "/api/v1/player/tracks/" + c);
    EXPECT_EQ(deleted.status, 200u);
    EXPECT_EQ(deleted.body, R"({"deletedId":")" + c + R"(","success":true})");
    json released = next_player_state(*ws);
    while (released.is_object() && released["currentTrackId"] != "") released = next_player_state(*ws);
    EXPECT_FALSE(released["isPlaying"]);
    EXPECT_FALSE(fs::exists(s.media() / "c.wav"));
    EXPECT_EQ(file_text(s.data() / "tracks.json"), "{}");

    // A raw upload of a listed file lists it a second time; deleting one keeps the file.
    ASSERT_EQ(s.send("POST", "/api/v1/player/tracks/upload?filename=A.wav", "new bytes").status, 201u);
    EXPECT_EQ(s.send("DELETE", "/api/v1/player/tracks/" + a).status, 200u);
    EXPECT_EQ(file_text(s.media() / "A.wav"), "new bytes");
    EXPECT_EQ(s.send("DELETE", "/api/v1/player/tracks/tr-new-uploaded").status, 200u);
    EXPECT_FALSE(fs::exists(s.media() / "A.wav"));

    auto unknown = s.send("DELETE", "/api/v1/player/tracks/tr-unknown");
    EXPECT_EQ(unknown.status, 404u);
    EXPECT_EQ(unknown.body, R"({"error":"track_not_found","success":false})");
    EXPECT_TRUE(fs::exists(s.media() / "b hymn #2.wav"));
    EXPECT_EQ(s.tracks().size(), 1u);
}

TEST(PlayerLibrary, FollowsTheAudioFolderSettingAndEmptiesOnTheTestReset) {
    PlayerServer s(three_tracks);
    const auto other = s.data() / "elsewhere";
    write_wav(other / "new.wav", 800);
    auto put = send_json(s.port(), "PUT", "/api/v1/settings", json{{"audioDirectory", other.string()}}.dump());
    ASSERT_EQ(put.status, 200u) << put.body;
    auto list = s.tracks();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["fileName"], "new.wav");
    EXPECT_EQ(s.get("/api/v1/player/fs/stream?path=new.wav").status, 200u);

    s.post("/api/v1/player/control", R"({"action":"play","trackId":")" + stable_track_id("new.wav") + R"("})");
    ASSERT_EQ(s.post("/api/v1/test/reset", "{}").status, 200u);
    EXPECT_EQ(s.get("/api/v1/player/tracks").body, "[]");
    EXPECT_EQ(s.get("/api/v1/player/state").body, kInitialPlayerState);
}

}  // namespace
}  // namespace orvane::test
