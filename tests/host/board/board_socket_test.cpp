// The drawing board through the running server: real sockets of distinct devices, a display,
// the HTTP live control route and the test reset.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/board/board.hpp"
#include "host/dto/board_wire.hpp"
#include "support/app_server.hpp"
#include "support/e2e_calls.hpp"
#include "support/http_client.hpp"
#include "support/scratch_dir.hpp"
#include "support/ws_client.hpp"

namespace orvane::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Compared as raw text rather than as parsed JSON, so key order and spacing count as much as the
// values. The greeting test and the reset test both use it, so a new field in the board state has
// to be added here too, at its sorted position.
const std::string kFreshBoard =
    R"({"state":{"background":"black","holder":null,"holderOnline":false,"onAir":false,"revision":0,"side":0,)"
    R"("strokes":[]},"type":"BOARD_STATE"})";

// Builds a draw that the server accepts from the holder of the pen, so a test needs to name only
// what it changes. Entries of `extra` are written last and replace defaults of the same key. A
// null in `extra` is sent as a JSON null and does not remove the key, which is why the table tests
// below merge their cases by hand.
json draw(const std::string& stroke, json points = json::parse("[[10,20]]"), json extra = json::object()) {
    json m = {{"type", "BOARD_DRAW"}, {"strokeId", stroke}, {"tool", "pen"},        {"color", "#FF8000"},
              {"width", 3},           {"side", 0},          {"frame", {1920, 1080}}, {"points", std::move(points)}};
    for (auto& [k, v] : extra.items()) m[k] = v;
    return m;
}

// The name goes out exactly as given, so a test can also send one that the server must refuse,
// such as the lower-case "take".
json command(const std::string& name, json extra = json::object()) {
    json m = {{"type", "BOARD_COMMAND"}, {"command", name}};
    for (auto& [k, v] : extra.items()) m[k] = v;
    return m;
}

class BoardHub : public ::testing::Test {
protected:
    // Declared before `server`, which is built from its path. Members are destroyed in reverse
    // order, so the server is gone before the directory it was given.
    testing::ScratchDir dir;
    std::unique_ptr<AppServer> server = std::make_unique<AppServer>(dir.path());

    // A socket past its first messages; `greeting` gets the BOARD_STATE it was greeted with.
    std::unique_ptr<WsClient> open(const std::string& query, std::string* greeting = nullptr) {
        // The checks here are EXPECT and not ASSERT because a fatal gtest assertion needs a
        // function that returns void. A failed connect is therefore recorded and the test runs on
        // with the socket it got. Reading the greeting here means that the next frame a test reads
        // is one caused by its own steps.
        auto c = std::make_unique<WsClient>();
        EXPECT_TRUE(c->connect(server->port(), "/ws" + query)) << query;
        auto state = c->read_type("BOARD_STATE");
        EXPECT_TRUE(state) << query;
        if (greeting && state) *greeting = *state;
        return c;
    }
    // Both values go into the query as they are, so a name with a blank must already be
    // percent-encoded: "Desk%20A" reaches the board as "Desk A".
    std::unique_ptr<WsClient> host(const std::string& device, const std::string& name = "Desk") {
        return open("?deviceId=" + device + "&deviceName=" + name);
    }
    // A failed ASSERT leaves only this helper, not the calling test, so after a failed send the
    // test still goes on to its next read.
    static void send(WsClient& c, const json& m) { ASSERT_TRUE(c.send(m.dump())); }
    // The next text frame, or none when nothing comes within the time.
    static std::optional<json> next(WsClient& c, std::chrono::milliseconds timeout = 5s) {
        // A timeout and a frame of another kind both give none, so callers can check a single
        // value. The frame is taken off the socket, so every expected message has to be read
        // exactly once and in order.
        auto f = c.read(timeout);
        if (f.kind != WsFrame::Kind::Text) return std::nullopt;
        return json::parse(f.text);
    }
    static void expect_quiet(WsClient& c, const std::string& what) {
        // Only a timeout passes, so a frame of another kind fails here as well as a text. Each
        // call costs the full 300 ms when all is well, and a message that comes later than that is
        // found by the next read instead.
        auto f = c.read(300ms);
        EXPECT_EQ(f.kind, WsFrame::Kind::Timeout) << what << ": " << f.text;
    }
    Reply control(const std::string& body) {
        return send_json(server->port(), "POST", "/api/v1/control/live", body);
    }
};

TEST_F(BoardHub, GreetsWithTheLiveStateThenTheFreshBoard) {
    WsClient display;
    ASSERT_TRUE(display.connect(server->port(), "/ws?token=" + kDisplayToken));
    std::vector<std::string> kinds;
    std::string board;
    // Plain reads are used instead of `read_type`, because the order of the three greetings is
    // what is checked. The third is also kept as raw text for the exact comparison with the fresh
    // board.
    for (int i = 0; i < 3; ++i) {
        auto f = display.read();
        ASSERT_EQ(f.kind, WsFrame::Kind::Text);
        kinds.push_back(json::parse(f.text)["type"]);
        if (i == 2) board = f.text;
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"MONITOR_UPDATED", "STATE_UPDATE", "BOARD_STATE"}));
    EXPECT_EQ(board, kFreshBoard);

    WsClient op;
    ASSERT_TRUE(op.connect(server->port(), "/ws?token=" + kOperatorToken));
    // An operator is greeted with two messages: the live state comes first, with no
    // MONITOR_UPDATED before it.
    EXPECT_EQ(json::parse(op.read().text)["type"], "STATE_UPDATE");
    EXPECT_EQ(op.read().text, kFreshBoard);
}

// One scenario in order: each step is sent by one socket and either reaches every screen as
// a board message, is answered to its sender alone with one ERROR, or sends nothing at all.
TEST_F(BoardHub, CommandsBroadcastRealChangesAndRefuseTheRest) {
    // All three sockets are opened before the first step, so each of them sees every broadcast
    // from the start. The encoded name comes back decoded in the holder and in the "held by"
    // refusals.
    auto a = host("desk-a", "Desk%20A");
    auto b = open("?token=" + kOperatorToken);  // dev-op, "Operator Tablet"
    auto watch = host("watch");
    struct Step {
        const char* what;
        WsClient* sender;
        json message;
        // A step sets either this or `error`. With neither set, the step must send nothing at all.
        std::function<void(const json&)> broadcast;  // checks the board message every screen gets
        std::optional<json> error;                   // the ERROR the sender alone gets
    };
    // Wraps a check of the inner state, so that each step also proves the message type. The check
    // is captured by value because the returned function is stored in the table and runs after
    // this call has ended.
    auto state = [](std::function<void(const json&)> check) {
        return [check](const json& m) {
            ASSERT_EQ(m["type"], "BOARD_STATE") << m;
            check(m["state"]);
        };
    };
    // `msgId` is put in only when given. As replies are compared whole, an expectation without it
    // also proves that a numeric id, like the 5 and the 7 below, is not echoed.
    auto err = [](const char* code, const char* message, const char* cmd, std::optional<std::string> msg_id = {}) {
        json e = {{"type", "ERROR"}, {"error", code}, {"message", message}, {"command", cmd}};
        if (msg_id) e["msgId"] = *msg_id;
        return e;
    };
    const char* kInvalid = "The command body does not match the contract";
    const char* kFree = "Take the board before drawing on it";
    const char* kHeld = "The pen is held by Desk A";
    // The order matters, as each step starts from the board that the earlier ones left. The
    // refusals on a free board must come before "take", and "undo" needs the stroke of the "draw"
    // step. Drawing, undo and flip need the pen, while background, ON_AIR and RELEASE are accepted
    // from a device that does not hold it.
    std::vector<Step> steps = {
        {"lower-case take", b.get(), command("take", {{"msgId", "m1"}}), {}, err("invalid_command", kInvalid, "take", "m1")},
        {"no command, numeric msgId", b.get(), json{{"type", "BOARD_COMMAND"}, {"msgId", 5}}, {},
         err("invalid_command", kInvalid, "")},
        {"flip of a free board", a.get(), command("FLIP"), {}, err("not_board_holder", kFree, "FLIP")},
        {"draw on a free board", a.get(), draw("s0", json::parse("[[1,2]]"), {{"opId", "op-1"}}), {},
         err("not_board_holder", kFree, "BOARD_DRAW", "op-1")},
        {"take", a.get(), command("TAKE"), state([](const json& s) {
             EXPECT_EQ(s["holder"], (json{{"deviceId", "desk-a"}, {"name", "Desk A"}}));
             EXPECT_EQ(s["holderOnline"], true);
         }),
         {}},
        {"take again", a.get(), command("TAKE"), {}, {}},
        {"take by another device, numeric msgId", b.get(), command("TAKE", {{"msgId", 7}}), {},
         err("not_board_holder", kHeld, "TAKE")},
        {"undo by another device", b.get(), command("UNDO", {{"msgId", "u"}}), {},
         err("not_board_holder", kHeld, "UNDO", "u")},
        {"draw by another device", b.get(), draw("s0"), {}, err("not_board_holder", kHeld, "BOARD_DRAW")},
        {"empty draw by another device", b.get(), draw("s0", json::array()), {}, {}},
        {"draw", a.get(), draw("s1"), [](const json& m) {
             EXPECT_EQ(m["type"], "BOARD_DRAW");
             EXPECT_EQ(m["strokeId"], "s1");
             // The draw carried no originId, so the sender's device id takes its place.
             EXPECT_EQ(m["originId"], "desk-a");
         },
         {}},
        {"undo", a.get(), command("UNDO"), state([](const json& s) {
             // The draw raised the revision to 1 and the undo raised it to 2. Undo counts forward
             // like any other change of strokes and does not go back to 0, and taking the pen did
             // not count.
             EXPECT_EQ(s["revision"], 2);
             EXPECT_EQ(s["strokes"], json::array());
         }),
         {}},
        {"undo of an empty side", a.get(), command("UNDO"), {}, {}},
        {"clear of an empty side", a.get(), command("CLEAR"), {}, {}},
        {"flip", a.get(), command("FLIP"), state([](const json& s) { EXPECT_EQ(s["side"], 1); }), {}},
        {"background White", b.get(), command("SET_BACKGROUND", {{"background", "White"}}),
         state([](const json& s) { EXPECT_EQ(s["background"], "white"); }), {}},
        {"background unchanged", b.get(), command("SET_BACKGROUND", {{"background", "WHITE"}}), {}, {}},
        {"background with a blank", b.get(), command("SET_BACKGROUND", {{"background", " white"}}), {},
         err("invalid_command", kInvalid, "SET_BACKGROUND")},
        {"background missing", b.get(), command("SET_BACKGROUND"), {}, err("invalid_command", kInvalid, "SET_BACKGROUND")},
        {"on air", b.get(), command("ON_AIR"), state([](const json& s) { EXPECT_EQ(s["onAir"], true); }), {}},
        {"on air again", watch.get(), command("ON_AIR"), {}, {}},
        {"release by a non-holder", b.get(), command("RELEASE"), state([](const json& s) {
             // One release does two things: it frees the pen, even for a device that does not hold
             // it, and takes the board off air. The on-air flag set two steps earlier is what
             // makes the last check meaningful.
             EXPECT_EQ(s["holder"], nullptr);
             EXPECT_EQ(s["holderOnline"], false);
             EXPECT_EQ(s["onAir"], false);
         }),
         {}},
        {"release of a free board", b.get(), command("RELEASE"), {}, {}},
    };
    for (const auto& step : steps) {
        send(*step.sender, step.message);
        if (step.broadcast) {
            // The sender is among the screens that must get the broadcast. Reading from all three
            // also leaves no frame behind that a later step could mistake for its own.
            for (auto* c : {a.get(), b.get(), watch.get()}) {
                auto m = next(*c);
                ASSERT_TRUE(m) << step.what;
                step.broadcast(*m);
            }
        } else if (step.error) {
            auto m = next(*step.sender);
            ASSERT_TRUE(m) << step.what;
            EXPECT_EQ(*m, *step.error) << step.what;
            // One reply was read above, so silence now proves that the refusal was not sent twice.
            expect_quiet(*step.sender, step.what);
        } else {
            // Only the sender is checked here. A stray frame to another screen would be read in
            // place of that screen's next broadcast and fail there, and the check after the loop
            // covers the watcher once the last step is done.
            expect_quiet(*step.sender, step.what);
        }
    }
    // Refusals went to their senders alone, and silent steps sent nothing.
    expect_quiet(*watch, "watcher");
}

TEST_F(BoardHub, BadDrawsGetOneErrorWithTheOpId) {
    auto a = host("desk-a");
    // With the pen held, a refusal below can come only from the content of the draw and not from
    // "not_board_holder".
    send(*a, command("TAKE"));
    ASSERT_TRUE(next(*a));
    // One byte over the limit, the shortest id that must be refused.
    const std::string long_id(host::dto::kMaxBoardIdBytes + 1, 'x');
    struct Case {
        const char* what;
        json extra;  // merged into a good draw; null removes the key
    };
    // Each case spoils one field of a good draw, so the refusal is tied to that field. Points are
    // parsed from text because nested braces can turn into either an object or an array in this
    // JSON library. Types are strict: side 1.0 and side "1" are refused although side 1 is valid.
    std::vector<Case> cases = {
        {"no strokeId", {{"strokeId", nullptr}}},
        {"strokeId too long", {{"strokeId", long_id}}},
        {"side 2", {{"side", 2}}},
        {"side as text", {{"side", "1"}}},
        {"side 1.0", {{"side", 1.0}}},
        {"five hex digits", {{"color", "#ff800"}}},
        {"colour name", {{"color", "red"}}},
        {"tool Pen", {{"tool", "Pen"}}},
        {"tool object with a value", {{"tool", {{"pen", 1}}}}},
        {"frame missing", {{"frame", nullptr}}},
        {"frame of three", {{"frame", {1, 2, 3}}}},
        {"frame height missing", {{"frame", {{"width", 800}}}}},
        {"frame beyond 16 bits", {{"frame", {70000, 600}}}},
        {"x -1", {{"points", json::parse(R"([{"x":-1,"y":5}])")}}},
        {"x 70000", {{"points", json::parse(R"([{"x":70000,"y":5}])")}}},
        {"x 5.5", {{"points", json::parse(R"([{"x":5.5,"y":5}])")}}},
        {"x as text", {{"points", json::parse(R"([{"x":"5","y":5}])")}}},
        {"y missing", {{"points", json::parse(R"([{"x":5}])")}}},
        {"pressure 256", {{"points", json::parse(R"([{"x":5,"y":5,"pressure":256}])")}}},
        {"point of one", {{"points", json::parse("[[5]]")}}},
        {"point of four", {{"points", json::parse("[[5,5,5,5]]")}}},
        {"points not an array", {{"points", json::parse(R"({"x":1,"y":1})")}}},
        {"originId too long", {{"originId", long_id}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto m = draw("bad");
        // Merged here and not through `draw`, because a null has to remove the key. Passed to
        // `draw`, it would send a null value, which is a different input from a missing field.
        for (auto& [k, v] : c.extra.items()) {
            if (v.is_null())
                m.erase(k);
            else
                m[k] = v;
        }
        // A new id for each draw ties the reply to this very case, so a late answer to an earlier
        // one cannot pass for it.
        const std::string op = "op-" + std::to_string(n++);
        m["opId"] = op;
        send(*a, m);
        auto reply = next(*a);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(*reply, (json{{"type", "ERROR"},
                                {"error", "invalid_command"},
                                {"message", "The draw frame does not match the contract"},
                                {"command", "BOARD_DRAW"},
                                {"msgId", op}}))
            << c.what;
    }
    auto too_many = draw("bad", json::array());
    // The `<=` makes one point more than the limit: with a limit of 3 it would add 4. The points
    // themselves are in a valid form, so their number is the reason for the refusal.
    for (std::size_t i = 0; i <= host::dto::kMaxDrawPoints; ++i) too_many["points"].push_back(json::array({1, 1}));
    too_many["opId"] = 12;  // not a text: not echoed
    send(*a, too_many);
    auto reply = next(*a);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["error"], "invalid_command");
    EXPECT_FALSE(reply->contains("msgId"));
    expect_quiet(*a, "one reply each");
    // Nothing was kept.
    send(*a, command("FLIP"));
    // A flip makes the server send the state without raising the revision itself, so 0 shows that
    // none of the refused draws changed the board.
    EXPECT_EQ((*next(*a))["state"]["revision"], 0);
}

TEST_F(BoardHub, DrawsAreBroadcastClampedWithTheirOrigin) {
    auto a = host("desk-a");
    auto watch = host("watch");
    send(*a, command("TAKE"));
    // Both sockets must be rid of the state sent for the take, or the first read in the loop would
    // get it instead of a draw.
    ASSERT_TRUE(next(*a));
    ASSERT_TRUE(next(*watch));
    struct Case {
        const char* what;
        json extra;
        std::function<void(const json&)> check;
    };
    // Makes the check for one expected width. `w` is captured by value, as the returned function
    // outlives the call.
    auto width_is = [](int w) { return [w](const json& m) { EXPECT_EQ(m["width"], w); }; };
    // These inputs are corrected and not refused. Whole widths are held to 1 to 64, and one that
    // is absent, fractional or a text becomes 1. Each side of a frame is limited on its own: 100 x
    // 100 becomes 320 x 240, while 9000 x 700 becomes 7680 x 700. An x of 20000 is pulled back to
    // 10000, although the 70000 of the test above is refused outright. An originId that is empty
    // or numeric gives way to the device id.
    std::vector<Case> cases = {
        {"width 0", {{"width", 0}}, width_is(1)},
        {"width absent", {{"width", nullptr}}, width_is(1)},
        {"width -3", {{"width", -3}}, width_is(1)},
        {"width 2.5", {{"width", 2.5}}, width_is(1)},
        {"width as text", {{"width", "9"}}, width_is(1)},
        {"width 64", {{"width", 64}}, width_is(64)},
        {"width 300", {{"width", 300}}, width_is(64)},
        {"small frame", {{"frame", {100, 100}}},
         [](const json& m) { EXPECT_EQ(m["frame"], (json{{"height", 240}, {"width", 320}})); }},
        {"frame as object", {{"frame", {{"width", 9000}, {"height", 700}}}},
         [](const json& m) { EXPECT_EQ(m["frame"], (json{{"height", 700}, {"width", 7680}})); }},
        {"point beyond the board", {{"points", json::parse(R"([{"x":20000,"y":5}])")}},
         [](const json& m) { EXPECT_EQ(m["points"], json::parse(R"([{"pressure":0,"x":10000,"y":5}])")); }},
        {"point array with pressure", {{"points", json::parse("[[7,8,255]]")}},
         [](const json& m) { EXPECT_EQ(m["points"], json::parse(R"([{"pressure":255,"x":7,"y":8}])")); }},
        {"tool as an object", {{"tool", {{"highlighter", nullptr}}}},
         [](const json& m) { EXPECT_EQ(m["tool"], "highlighter"); }},
        {"empty originId", {{"originId", ""}}, [](const json& m) { EXPECT_EQ(m["originId"], "desk-a"); }},
        {"numeric originId", {{"originId", 5}}, [](const json& m) { EXPECT_EQ(m["originId"], "desk-a"); }},
        {"client originId", {{"originId", "pen-tab/1"}}, [](const json& m) { EXPECT_EQ(m["originId"], "pen-tab/1"); }},
        {"side 1", {{"side", 1}}, [](const json& m) { EXPECT_EQ(m["side"], 1); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto m = draw("s" + std::to_string(n++));
        for (auto& [k, v] : c.extra.items()) {
            if (v.is_null())
                m.erase(k);
            else
                m[k] = v;
        }
        send(*a, m);
        // Read from the watcher first, because the corrected values must reach the other screens
        // and not just the sender.
        auto got = next(*watch);
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ((*got)["type"], "BOARD_DRAW") << c.what;
        // The ten are color, ephemeral, frame, originId, points, side, strokeId, tool, type and
        // width.
        EXPECT_EQ(written_keys(got->dump()).size(), 10u);
        c.check(*got);
        ASSERT_TRUE(next(*a)) << c.what;  // the sender's own echo
    }
    // A width written as an integer too long for 64 bits is above 64, not a fraction.
    std::string huge = draw("w").dump();
    // The number is put into the finished text because the JSON type would hold one this long as a
    // floating-point value. The 9 is the length of `"width":3`, and the search finds it because
    // `dump` writes no blanks.
    huge.replace(huge.find("\"width\":3"), 9, "\"width\":123456789012345678901234567890");
    ASSERT_TRUE(a->send(huge));
    EXPECT_EQ((*next(*watch))["width"], 64);
}

TEST_F(BoardHub, LaserChunksAreEphemeralAndNeverJournaled) {
    auto a = host("desk-a");
    send(*a, command("TAKE"));
    ASSERT_TRUE(next(*a));
    send(*a, draw("x", json::parse("[[1,1],[2,2]]"), {{"tool", "laser"}}));
    auto laser = next(*a);
    ASSERT_TRUE(laser);
    EXPECT_EQ((*laser)["ephemeral"], true);
    // The same id with the pen starts a stroke of its own points only.
    send(*a, draw("x", json::parse("[[3,3]]")));
    EXPECT_EQ((*next(*a))["ephemeral"], false);
    // A draw is answered with its own chunk, not with the list of strokes, so a state is needed to
    // see what was kept. Two flips go to side 1 and back to side 0, where the strokes were drawn.
    // The first state is read and dropped.
    send(*a, command("FLIP"));
    send(*a, command("FLIP"));
    ASSERT_TRUE(next(*a));
    auto state = next(*a);
    ASSERT_TRUE(state);
    // One stroke with the single point (3,3): the two laser points sent under the same id were
    // neither stored nor joined to it.
    ASSERT_EQ((*state)["state"]["strokes"].size(), 1u);
    EXPECT_EQ((*state)["state"]["strokes"][0]["tool"], "pen");
    EXPECT_EQ((*state)["state"]["strokes"][0]["points"], json::parse(R"([{"pressure":0,"x":3,"y":3}])"));
    // Only the pen draw counts. The laser chunk and both flips left the revision alone.
    EXPECT_EQ((*state)["state"]["revision"], 1);
}

TEST_F(BoardHub, AFullSideRefusesNewStrokesWithBoardFull) {
    auto a = host("desk-a");
    send(*a, command("TAKE"));
    ASSERT_TRUE(next(*a));
    // Up to the side's point budget, straight through the service.
    auto& board = *server->context().board;
    const std::vector<domain::board::Point> many(domain::board::kMaxStrokePoints, domain::board::Point{1, 1, 0});
    const auto pen = domain::board::StrokeStyle::make(domain::board::Tool::Pen, {}, 2);
    std::string last;
    // The division must leave no remainder. Were there room over after these strokes, the single
    // point sent next would be accepted instead of refused.
    for (std::size_t i = 0; i < domain::board::kMaxSidePoints / domain::board::kMaxStrokePoints; ++i) {
        // Keeps the id of the final stroke, which is drawn on again once the side is full.
        last = "full-" + std::to_string(i);
        ASSERT_TRUE(board.draw("desk-a", 0, last, pen, {}, many, std::nullopt));
        // Each broadcast is read as it comes, so the socket does not fall behind and no draws are
        // left over in front of the refusal.
        ASSERT_TRUE(a->read_type("BOARD_DRAW"));
    }
    send(*a, draw("one-more", json::parse("[[1,1]]"), {{"opId", "o"}}));
    auto refused = next(*a);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, (json{{"type", "ERROR"},
                              {"error", "board_full"},
                              {"message", "The board is full \u2014 clear it before drawing more"},
                              {"command", "BOARD_DRAW"},
                              {"msgId", "o"}}));
    // The last stroke goes on (its points dropped), and the other side has room.
    send(*a, draw(last));
    // The budget bars new strokes only. A draw under an id that the side already has is still
    // accepted and broadcast.
    EXPECT_EQ((*next(*a))["type"], "BOARD_DRAW");
    // The budget is counted for each side, and a draw names its own side, so side 1 takes a stroke
    // while the board still shows the full side 0.
    send(*a, draw("other", json::parse("[[1,1]]"), {{"side", 1}}));
    EXPECT_EQ((*next(*a))["type"], "BOARD_DRAW");
}

TEST_F(BoardHub, OnAirStopsLiveControlOnBothRoadsUntilReleased) {
    auto a = host("desk-a");
    // Nobody has taken the pen here, so the block on live control depends on the on-air flag alone
    // and not on a holder.
    send(*a, command("ON_AIR"));
    ASSERT_TRUE(a->read_type("BOARD_STATE"));
    // The unknown action gets the same 409 as the real one, so the on-air check comes before the
    // action is looked at. After the release below, the same body gets 400.
    for (const auto* body : {R"({"action":"blackout"})", R"({"action":"no-such-action"})"}) {
        auto reply = control(body);
        EXPECT_EQ(reply.status, 409u) << body;
        EXPECT_EQ(json::parse(reply.body), (json{{"error", "board_on_air"},
                                                 {"message", "The board is on air \u2014 turn it off to control the live screen"}}));
    }
    send(*a, json{{"type", "COMMAND"}, {"command", "BLACKOUT"}, {"msgId", "live-1"}});
    // The socket refuses with the same code and text as the HTTP route, and adds the command and
    // the msgId so that the sender can match the answer to its request.
    auto refused = a->read_type("ERROR");
    ASSERT_TRUE(refused);
    EXPECT_EQ(json::parse(*refused), (json{{"type", "ERROR"},
                                           {"error", "board_on_air"},
                                           {"message", "The board is on air \u2014 turn it off to control the live screen"},
                                           {"command", "BLACKOUT"},
                                           {"msgId", "live-1"}}));
    // A full state update is not gated.
    send(*a, json{{"type", "STATE_UPDATE"}, {"state", {{"mode", "blackout"}}}});
    auto live = a->read_type("STATE_UPDATE");
    ASSERT_TRUE(live);
    EXPECT_EQ(json::parse(*live)["state"]["mode"], "blackout");

    send(*a, command("RELEASE"));
    // The wait is needed: the HTTP calls that follow use another connection, so without the state
    // in hand they could overtake the release and still get 409.
    ASSERT_TRUE(a->read_type("BOARD_STATE"));
    EXPECT_EQ(control(R"({"action":"no-such-action"})").status, 400u);
    EXPECT_EQ(control(R"({"action":"clear"})").status, 200u);
}

TEST_F(BoardHub, TheHolderStaysOnlineWhileAnySocketOfItsDeviceIsOpen) {
    // Two sockets share one device id. The pen belongs to the device, so it does not matter which
    // of the two sent the take.
    auto first = host("desk-a");
    auto second = host("desk-a");
    auto watch = host("watch");
    send(*first, command("TAKE"));
    ASSERT_TRUE(next(*watch));
    second->close();
    expect_quiet(*watch, "one socket of the holder's device is still open");
    first->close();
    // Only the close of the last socket of the device causes a broadcast.
    auto offline = next(*watch);
    ASSERT_TRUE(offline);
    EXPECT_EQ((*offline)["state"]["holderOnline"], false);
    // Going offline does not give up the pen. The device stays the holder until a release.
    EXPECT_EQ((*offline)["state"]["holder"]["deviceId"], "desk-a");
    std::string greeting;
    auto back = open("?deviceId=desk-a&deviceName=Desk", &greeting);
    // The returning socket is counted before its greeting is written, so the greeting already
    // shows the holder online. The watcher learns the same from a broadcast of its own.
    EXPECT_EQ(json::parse(greeting)["state"]["holderOnline"], true);
    auto online = next(*watch);
    ASSERT_TRUE(online);
    EXPECT_EQ((*online)["state"]["holderOnline"], true);
}

TEST_F(BoardHub, DisplaysCannotReachTheBoard) {
    WsClient display;
    ASSERT_TRUE(display.connect(server->port(), "/ws?token=" + kDisplayToken));
    ASSERT_TRUE(display.read_type("BOARD_STATE"));
    auto watch = host("watch");
    // The board is free, so without the role check ON_AIR and TAKE would succeed and the draw
    // would be refused with another code. The replies are compared whole: this refusal has no
    // `command` and no `msgId`.
    for (const auto& m : {command("ON_AIR"), command("TAKE"), draw("s")}) {
        send(display, m);
        auto reply = next(display);
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, (json{{"type", "ERROR"},
                                {"error", "forbidden_role"},
                                {"message", "Displays cannot issue control commands"}}));
    }
    expect_quiet(*watch, "nothing changed");
    // Asked of the board itself, so that a change made without a broadcast would be noticed too.
    EXPECT_FALSE(server->context().board->is_on_air());
}

TEST_F(BoardHub, AScreenFarBehindGetsOneFreshBoardState) {
    WsClient slow;
    // Called before the connection is made. The less the client can take in, the sooner the
    // server's writes back up and its own queues start to fill.
    slow.use_small_receive_buffer();
    ASSERT_TRUE(slow.connect(server->port(), "/ws?deviceId=slow"));
    // After this greeting the client reads nothing until the whole burst is out, and that is what
    // makes it fall behind.
    ASSERT_TRUE(slow.read_type("BOARD_STATE"));
    auto& board = *server->context().board;
    ASSERT_TRUE(board.take({"desk-a", "Desk"}));
    const auto pen = domain::board::StrokeStyle::make(domain::board::Tool::Pen, {}, 2);
    // A point written as {"pressure":0,"x":5,"y":5} takes 26 characters, so a full chunk of 200 is
    // about 5.4 KB of text and 2000 of them are near 11 MB.
    const std::vector<domain::board::Point> points(200, domain::board::Point{5, 5, 0});
    // Far more than its buffers, its queue of 256 and the channel of 512 hold.
    constexpr int kBurst = 2000;
    for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(board.draw("desk-a", 0, "s", pen, {}, points, std::nullopt));
    // A marker with an id of its own. It is the newest message, so seeing it proves that draws are
    // forwarded again after the gap.
    ASSERT_TRUE(board.draw("desk-a", 0, "last", pen, {}, points, std::nullopt));
    int states = 0, draws = 0;
    bool last_seen = false;
    while (!last_seen) {
        auto f = slow.read(5s);
        // If forwarding stopped after the gap, the read would time out and fail here instead of
        // looping for ever.
        ASSERT_EQ(f.kind, WsFrame::Kind::Text) << "states " << states << ", draws " << draws;
        auto m = json::parse(f.text);
        if (m["type"] == "BOARD_STATE") ++states;
        if (m["type"] == "BOARD_DRAW") ++draws;
        last_seen = m["type"] == "BOARD_DRAW" && m["strokeId"] == "last";
    }
    // The take's state, then one fresh state in place of all it missed; forwarding went on.
    EXPECT_EQ(states, 2);
    // 2001 draws were sent, counting the marker. A count below 2000 shows that the client really
    // missed some, without which the test would prove nothing about catching up.
    EXPECT_LT(draws, kBurst);
}

TEST_F(BoardHub, TheTestResetPublishesAnEmptyBoard) {
    auto a = host("desk-a");
    send(*a, command("TAKE"));
    send(*a, command("ON_AIR"));
    // Each of the two commands sent a state. Both must be read first, or the read after the reset
    // would return one of them.
    ASSERT_TRUE(next(*a));
    ASSERT_TRUE(next(*a));
    auto reply = send_json(server->port(), "POST", "/api/v1/test/reset", "{}");
    ASSERT_EQ(reply.status, 200u);
    auto fresh = a->read_type("BOARD_STATE");
    ASSERT_TRUE(fresh);
    // The exact match means that holder, on-air flag and revision are all back at their first
    // values, although the holder's socket is still open.
    EXPECT_EQ(*fresh, kFreshBoard);
    EXPECT_FALSE(server->context().board->is_on_air());
}

}  // namespace
}  // namespace orvane::test
