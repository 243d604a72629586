// The player's state, control, pitch and device routes and its WebSocket commands, against the
// whole server in process, playing on the virtual clock.
#include <gtest/gtest.h>

#include "domain/media/track.hpp"
#include "host/media/player_fixture.hpp"

namespace orvane::test {
namespace {

using orvane::testing::write_wav;

// One 60-second track in the media folder.
void one_track(const std::filesystem::path& media) { write_wav(media / "hymn.wav", 60 * 8000); }
// The id depends on the file name alone, so the tables below can hold it before any server has
// scanned the folder.
const std::string kHymn = domain::media::stable_track_id("hymn.wav");

// Takes the state by value, so the shared initial one stays untouched. A key that does not exist
// is added, which makes a misspelt name fail the comparison instead of passing unnoticed.
json with(json state, const json& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it) state[it.key()] = it.value();
    return state;
}

TEST(PlayerRoutes, StartsStoppedWithThePlaceholderDevices) {
    PlayerServer s;
    ASSERT_NE(s.port(), 0);
    EXPECT_EQ(s.get("/api/v1/player/state").body, kInitialPlayerState);
    EXPECT_EQ(s.get("/api/v1/player/devices").body,
              R"([{"id":"soundcard-output-1","name":"Focusrite Scarlett 2i2 USB","isDefault":true},)"
              R"({"id":"soundcard-output-2","name":"Realtek High Definition Audio","isDefault":false}])");
    EXPECT_EQ(s.get("/api/v1/player/tracks").body, "[]");
    EXPECT_EQ(s.get("/api/v1/player/renders").body, "[]");
}

// Runs each request on its own server and compares the whole state in the answer, so a side effect
// on another field fails as well.
TEST(PlayerRoutes, ControlAndPitchRequests) {
    const json initial = json::parse(kInitialPlayerState);
    struct Case {
        const char* route;
        std::string body;
        unsigned status;
        json answer;  // the whole answer; a string is the start of a plain-text refusal
    };
    const std::string play_hymn = R"({"action":"play","trackId":")" + kHymn + R"(","position":30})";
    // Actions ignore case and a volume of 2 is cut to 1.0. A stop also applies the volume sent
    // with it, while a seek without a position or an empty device id changes nothing. Either
    // spelling of a key works, but both together are a 422. Pitch 7 is a valid number out of
    // range, hence 400; 2.5 and 4294967298 do not fit the type, hence 422, and the latter, 2^32 +
    // 2, must not turn into 2.
    const Case cases[] = {
        {"control", R"({"action":"PLAY"})", 200, with(initial, {{"isPlaying", true}})},
        {"control", R"({"action":"Pause"})", 200, with(initial, {{"isPaused", true}})},
        {"control", R"({"action":"seek"})", 200, initial},
        {"control", R"({"action":"seek","position":12})", 200, with(initial, {{"currentTime", 12.0}})},
        {"control", R"({"action":"stop","volume":0.4})", 200, with(initial, {{"volume", 0.4}})},
        {"control", R"({"action":"volume","volume":2})", 200, with(initial, {{"volume", 1.0}})},
        {"control", R"({"action":"set_device","deviceId":""})", 200, initial},
        {"control", R"({"action":"SET_OUTPUT_DEVICE","device_id":"soundcard-output-2","position":null})", 200,
         with(initial, {{"selectedOutputDeviceId", "soundcard-output-2"}})},
        {"control", play_hymn, 200,
         with(initial, {{"isPlaying", true}, {"currentTrackId", kHymn}, {"currentTrackTitle", "hymn"},
                        {"currentTime", 30.0}, {"duration", 60.0}})},
        {"control", R"({"action":"play","trackId":"a","track_id":"b"})", 422, "Failed to deserialize the JSON body"},
        {"control", R"({"trackId":"a"})", 422, "Failed to deserialize the JSON body into the target type: missing field `action`"},
        {"control", R"({"action":5})", 422, "Failed to deserialize the JSON body"},
        {"control", R"({"action":"play","volume":"loud"})", 422, "Failed to deserialize the JSON body"},
        {"control", R"({"action":)", 400, "Failed to parse the request body as JSON"},
        {"pitch", R"({"semitones":7})", 400,
         json{{"error", "invalid_pitch_range"}, {"message", "Pitch must be between -6 and +6"}}},
        {"pitch", R"({"semitones":-6})", 200, json{{"pitch", -6}, {"success", true}}},
        {"pitch", R"({"semitones":2.5})", 422, "Failed to deserialize the JSON body"},
        {"pitch", R"({"semitones":4294967298})", 422, "Failed to deserialize the JSON body"},
        {"pitch", R"({"pitch":2})", 422, "Failed to deserialize the JSON body into the target type: missing field `semitones`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + c.body);
        // A new server per case, because the expected states are built on the initial one.
        PlayerServer s(one_track);
        // Confirms that the server gives the file the id computed above; otherwise the play case
        // would name an unknown track.
        ASSERT_EQ(s.id_of("hymn.wav"), kHymn);
        auto reply = s.post(std::string("/api/v1/player/") + c.route, c.body);
        EXPECT_EQ(reply.status, c.status);
        if (c.answer.is_string()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // check and the refusal may go on with details.
            EXPECT_EQ(reply.body.rfind(c.answer.get<std::string>(), 0), 0u) << reply.body;
        } else {
            // With exceptions off, a body that is not JSON becomes a discarded value and fails the
            // comparison instead of throwing.
            EXPECT_EQ(json::parse(reply.body, nullptr, false), c.answer) << reply.body;
        }
    }
    // The pitch reaches the state without being part of the answer; JSON needs its content type.
    PlayerServer s;
    s.post("/api/v1/player/pitch", R"({"semitones":-6})");
    EXPECT_EQ(s.get_json("/api/v1/player/state")["pitch"], -6);
    EXPECT_EQ(s.send("POST", "/api/v1/player/control", R"({"action":"stop"})").status, 415u);
}

// Follows one track through play, pause, seek, resume and stop on a single server. The steps
// depend on each other, and each published state must be read from the socket before the next one
// can be checked.
TEST(PlayerRoutes, PlaybackOnTheVirtualClockIsPublishedOnEveryChangeAndTwiceASecond) {
    PlayerServer s(one_track);
    auto ws = s.socket();
    // The greeting comes once the server has subscribed the socket: nothing published after it is missed.
    ASSERT_TRUE(ws->read_type("STATE_UPDATE"));

    // Nothing loaded: play resumes what the output holds, which is nothing, so the next tick
    // stops it again.
    auto reply = s.post("/api/v1/player/control", R"({"action":"play"})");
    EXPECT_TRUE(json::parse(reply.body)["isPlaying"]);
    auto text = ws->read_type("PLAYER_STATE");
    ASSERT_TRUE(text);
    // ordered_json keeps the keys as they arrived; plain json would sort them and make the order
    // checks below meaningless.
    auto message = nlohmann::ordered_json::parse(*text);
    EXPECT_EQ(keys_in_order(message), (std::vector<std::string>{"state", "type"}));
    EXPECT_EQ(keys_in_order(message["state"]),
              (std::vector<std::string>{"currentTime", "currentTrackId", "currentTrackTitle", "duration", "isMuted",
                                        "isPaused", "isPlaying", "pitch", "selectedOutputDeviceId", "volume"}));
    EXPECT_TRUE(message["state"]["isPlaying"]);
    // The correction arrives as a message of its own after the one that claimed to be playing.
    auto corrected = next_player_state(*ws);
    EXPECT_FALSE(corrected["isPlaying"]);
    EXPECT_EQ(corrected["currentTime"], 0.0);

    s.post("/api/v1/player/control", R"({"action":"play","trackId":")" + kHymn + R"(","position":10})");
    auto started = next_player_state(*ws);
    EXPECT_TRUE(started["isPlaying"]);
    EXPECT_EQ(started["currentTime"], 10.0);
    EXPECT_EQ(started["currentTrackTitle"], "hymn");

    // While playing, the ticker publishes the advancing position twice a second.
    const auto t0 = std::chrono::steady_clock::now();
    double last = 10.0;
    for (int i = 0; i < 3; ++i) {
        auto tick = next_player_state(*ws);
        ASSERT_TRUE(tick.is_object());
        EXPECT_TRUE(tick["isPlaying"]);
        // Not less, rather than greater, since two ticks may carry the same position.
        EXPECT_GE(tick["currentTime"].get<double>(), last);
        last = tick["currentTime"];
    }
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_GT(elapsed, std::chrono::milliseconds(700));  // three ticks span at least two periods
    EXPECT_LT(elapsed, std::chrono::milliseconds(5000));
    // Needed beside the loop: three ticks all stuck at 10.0 would satisfy the check there.
    EXPECT_GT(last, 10.5);
    // The route must not lag behind what the socket has already been told.
    EXPECT_GE(s.get_json("/api/v1/player/state")["currentTime"].get<double>(), last);

    auto paused = json::parse(s.post("/api/v1/player/control", R"({"action":"pause"})").body);
    EXPECT_TRUE(paused["isPaused"]);
    EXPECT_GE(paused["currentTime"].get<double>(), last);
    auto held = paused["currentTime"].get<double>();
    // A tick sent before the pause may still be waiting in the socket, so the first message need
    // not be the paused one. When nothing comes the value is null, which ends the loop below and
    // fails the comparison instead of hanging.
    auto seen = next_player_state(*ws);
    while (seen.is_object() && !seen["isPaused"].get<bool>()) seen = next_player_state(*ws);  // a tick before the pause
    EXPECT_EQ(seen["currentTime"], held);
    // The wait is longer than one half-second period, so a ticker still running would be caught.
    EXPECT_TRUE(next_player_state(*ws, std::chrono::milliseconds(700)).is_null());  // no ticks while paused

    auto seeked = json::parse(s.post("/api/v1/player/control", R"({"action":"seek","position":42.5})").body);
    EXPECT_EQ(seeked["currentTime"], 42.5);
    // Seeking moves the position without resuming, and the change is published even though no
    // ticks run.
    EXPECT_TRUE(seeked["isPaused"]);
    EXPECT_EQ(next_player_state(*ws)["currentTime"], 42.5);

    // Play without a track id restarts the loaded track where it stands.
    auto resumed = json::parse(s.post("/api/v1/player/control", R"({"action":"play"})").body);
    EXPECT_TRUE(resumed["isPlaying"]);
    EXPECT_EQ(resumed["currentTime"], 42.5);
    EXPECT_TRUE(next_player_state(*ws)["isPlaying"]);
    // The message before this one comes from the play order itself; this one is a later state, so
    // its position may have moved on from 42.5.
    EXPECT_GE(next_player_state(*ws)["currentTime"].get<double>(), 42.5);

    auto stopped = json::parse(s.post("/api/v1/player/control", R"({"action":"stop"})").body);
    EXPECT_FALSE(stopped["isPlaying"]);
    EXPECT_EQ(stopped["currentTime"], 0.0);
    EXPECT_EQ(stopped["currentTrackId"], kHymn);  // the track stays loaded
    // As with the pause, ticks from before the stop may come first and are skipped.
    auto last_state = next_player_state(*ws);
    while (last_state.is_object() && last_state["isPlaying"].get<bool>()) last_state = next_player_state(*ws);
    EXPECT_EQ(last_state["currentTime"], 0.0);
}

// Sends one command per new server over one socket and watches two: the sender must get the
// resulting state, after an ERROR if the pitch was out of range, and the other socket must get the
// state without any ERROR. Even a command that does nothing is answered with a state.
TEST(PlayerCommands, EachMessageRunsOneOrderAndEverySocketLearnsTheState) {
    const json initial = json::parse(kInitialPlayerState);
    struct Case {
        std::string message;
        json state;
        bool refused;  // the sender alone gets the pitch ERROR
    };
    const std::string hymn = R"("track_id":")" + kHymn + R"(")";
    // currentTime stays as in the initial state because the first PLAYER_STATE after the command
    // is the one compared, not a later tick.
    const json playing_hymn = with(initial, {{"isPlaying", true}, {"currentTrackId", kHymn},
                                             {"currentTrackTitle", "hymn"}, {"duration", 60.0}});
    const json resumed = with(initial, {{"isPlaying", true}});
    // The socket is more lenient than the HTTP route: a value of the wrong type is ignored where
    // the route answers 422. So pitch 3.0 or "3" changes nothing, while a whole number outside -6
    // to 6 is refused, however large. Volume is clamped to 0 to 1 and applies with a play but not
    // with a STOP, unlike over HTTP. An empty deviceId still hides device_id, whereas the number 7
    // does not.
    const Case cases[] = {
        {R"({"action":"play"})", resumed, false},
        {R"({"action":"pLaY",)" + hymn + "}", playing_hymn, false},
        // The camelCase key holds a string, so the snake_case one is not read; empty is absent.
        {R"({"action":"PLAY","trackId":"",)" + hymn + "}", resumed, false},
        {R"({"action":"PLAY","trackId":5,)" + hymn + "}", playing_hymn, false},
        {R"({"action":"PLAY","position":"30",)" + hymn + "}", playing_hymn, false},
        {R"({"action":"Play","position":30,"volume":1.5,)" + hymn + "}",
         with(playing_hymn, {{"currentTime", 30.0}, {"volume", 1.0}}), false},
        {R"({"action":"SET_PITCH","pitch":3})", with(initial, {{"pitch", 3}}), false},
        {R"({"action":"set_pitch","pitch":3.0})", initial, false},
        {R"({"action":"SET_PITCH","pitch":"3"})", initial, false},
        {R"({"action":"SET_PITCH","pitch":9})", initial, true},
        {R"({"action":"SET_PITCH","pitch":-7})", initial, true},
        {R"({"action":"SET_PITCH","pitch":4294967298})", initial, true},  // never narrowed to 2
        {R"({"action":"SET_PITCH","pitch":18446744073709551615})", initial, true},  // beyond signed 64 bits
        {R"({"action":"SET_VOLUME","volume":1.5})", with(initial, {{"volume", 1.0}}), false},
        {R"({"action":"SET_VOLUME","volume":-1})", with(initial, {{"volume", 0.0}}), false},
        {R"({"action":"SET_VOLUME","volume":null})", initial, false},
        {R"({"action":"STOP","volume":0.2})", initial, false},
        {R"({"action":"pause"})", with(initial, {{"isPaused", true}}), false},
        {R"({"action":"SEEK"})", initial, false},
        {R"({"action":"seek","position":12.5})", with(initial, {{"currentTime", 12.5}}), false},
        {R"({"action":"SET_DEVICE","deviceId":"","device_id":"soundcard-output-2"})", initial, false},
        {R"({"action":"set_output_device","deviceId":7,"device_id":"soundcard-output-2"})",
         with(initial, {{"selectedOutputDeviceId", "soundcard-output-2"}}), false},
        {R"({"action":"dance"})", initial, false},
        {R"({"action":["PLAY"]})", initial, false},
        {R"({})", initial, false},
    };
    for (const auto& c : cases) {
        // Cuts the closing brace and appends the type, so {"action":"play"} becomes
        // {"action":"play","type":"PLAYER_COMMAND"}. The empty object gets no comma, as {, would
        // not be valid JSON.
        auto text = c.message.substr(0, c.message.size() - 1) + (c.message == "{}" ? "" : ",") +
                    R"("type":"PLAYER_COMMAND"})";
        SCOPED_TRACE(text);
        PlayerServer s(one_track);
        auto sender = s.socket();
        auto other = s.socket("?deviceName=Stage");
        // Both sockets are read up to this point before sending, so the first messages of the
        // connection are out of the way and the PLAYER_STATE found later belongs to the command.
        ASSERT_TRUE(sender->read_type("BOARD_STATE"));  // the last of the first messages
        ASSERT_TRUE(other->read_type("BOARD_STATE"));
        ASSERT_TRUE(sender->send(text));

        std::vector<std::string> before_state;  // what the sender got before the state
        std::optional<std::string> state_text;
        // Reads up to the first PLAYER_STATE and keeps what came before, since the order of ERROR
        // and state matters. A frame that is not text, such as a closed connection, ends the test
        // instead of looping on.
        for (;;) {
            auto frame = sender->read();
            ASSERT_EQ(frame.kind, WsFrame::Kind::Text);
            auto m = json::parse(frame.text);
            if (m["type"] == "PLAYER_STATE") {
                state_text = frame.text;
                break;
            }
            before_state.push_back(frame.text);
        }
        auto state = json::parse(*state_text)["state"];
        EXPECT_EQ(state, c.state);
        if (c.refused) {
            // A refusal sends exactly one message ahead of the state, and the state still follows,
            // unchanged.
            ASSERT_EQ(before_state.size(), 1u);
            EXPECT_EQ(before_state[0],
                      R"({"error":"invalid_pitch_range","message":"Pitch must be between -6 and +6","type":"ERROR"})");
        } else {
            for (const auto& t : before_state) EXPECT_NE(json::parse(t)["type"], "ERROR") << t;
        }
        // Reading stops at the state, so an ERROR sent to this socket ahead of it would be seen
        // and fail.
        for (;;) {
            auto frame = other->read();
            ASSERT_EQ(frame.kind, WsFrame::Kind::Text);
            auto m = json::parse(frame.text);
            EXPECT_NE(m["type"], "ERROR");
            if (m["type"] == "PLAYER_STATE") break;
        }
    }
}

// Uses a play that would work from an ordinary socket, so the display token alone explains the
// refusal.
TEST(PlayerCommands, ADisplayIsRefusedAndNothingRuns) {
    PlayerServer s(one_track);
    auto display = s.socket("?token=" + kDisplayToken);
    auto watcher = s.socket();
    // Waiting for the greeting makes sure the watcher is subscribed; otherwise its silence at the
    // end would prove nothing.
    ASSERT_TRUE(watcher->read_type("STATE_UPDATE"));
    ASSERT_TRUE(display->send(R"({"type":"PLAYER_COMMAND","action":"PLAY","trackId":")" + kHymn + R"("})"));
    // Reading the refusal first means the command has been handled by the time the state is
    // fetched below.
    auto refusal = display->read_type("ERROR");
    ASSERT_TRUE(refusal);
    auto m = json::parse(*refusal);
    EXPECT_EQ(m["error"], "forbidden_role");
    EXPECT_EQ(m["message"], "Displays cannot issue control commands");
    EXPECT_EQ(s.get("/api/v1/player/state").body, kInitialPlayerState);
    // The refusal is the display's own affair: no state may go out to the other sockets.
    EXPECT_TRUE(next_player_state(*watcher, std::chrono::milliseconds(300)).is_null());
}

}  // namespace
}  // namespace orvane::test
