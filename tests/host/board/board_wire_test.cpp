// The board's texts for the screens, and the socket handler when the service itself fails.
#include "host/dto/board_wire.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "application/board/board_service.hpp"
#include "host/realtime/board_messages.hpp"

namespace orvane::host {
namespace {

namespace db = domain::board;
using nlohmann::json;

// The texts are compared byte for byte, so this fixes the key order, the number format and the
// escaping, not just the values.
TEST(BoardWire, StateAndDrawTextsHaveSortedKeysAndEscapedTexts) {
    db::BoardSnapshot snap;
    // The quote and the line break must come out escaped, while the Cyrillic letters stay as plain
    // UTF-8.
    snap.holder = db::Holder{"dev-\"a\"", "Пульт\n"};
    snap.holder_online = true;
    snap.on_air = true;
    snap.background = db::Background::White;
    snap.revision = 7;
    snap.side = 1;
    // A point is given as x, y, pressure but written with its keys sorted, so {1, 2, 3} becomes
    // pressure 3, x 1, y 2. The colour 255, 128, 0 is written as "#ff8000".
    snap.strokes.push_back({"s\\1", {{1, 2, 3}, {10000, 0, 255}}, db::Frame::make(1920, 1080),
                            db::StrokeStyle::make(db::Tool::Highlighter, {255, 128, 0}, 5)});
    EXPECT_EQ(dto::board_state_message(snap),
              R"({"state":{"background":"white","holder":{"deviceId":"dev-\"a\"","name":"Пульт\n"},)"
              R"("holderOnline":true,"onAir":true,"revision":7,"side":1,"strokes":[{"color":"#ff8000",)"
              R"("frame":{"height":1080,"width":1920},"id":"s\\1","points":[{"pressure":3,"x":1,"y":2},)"
              R"({"pressure":255,"x":10000,"y":0}],"tool":"highlighter","width":5}]},"type":"BOARD_STATE"})");

    // Takes the edge values: no origin becomes an empty text, a 0 x 0 frame is raised to 320 x
    // 240, and the id ends in a byte that is not valid UTF-8.
    db::StrokeChunk chunk{"k\xff", {{4, 5, 6}}, std::nullopt, db::Frame::make(0, 0), 0, true,
                          db::StrokeStyle::make(db::Tool::Laser, {0, 0, 1}, 64)};
    EXPECT_EQ(dto::board_draw_message(chunk),
              R"({"color":"#000001","ephemeral":true,"frame":{"height":240,"width":320},"originId":"",)"
              R"("points":[{"pressure":6,"x":4,"y":5}],"side":0,"strokeId":"k)"
              "\xef\xbf\xbd"  // a byte that is not UTF-8 becomes U+FFFD
              R"(","tool":"laser","type":"BOARD_DRAW","width":64})");
}

TEST(BoardWire, BackgroundsIgnoreAsciiCaseOnly) {
    // Only letter case is forgiven. The leading blank is not trimmed, so " white" names no
    // background.
    for (auto [text, want] : std::vector<std::pair<std::string, std::optional<db::Background>>>{
             {"white", db::Background::White},
             {"WHITE", db::Background::White},
             {"Black", db::Background::Black},
             {" white", std::nullopt},
             {"", std::nullopt},
             {"gray", std::nullopt}})
        EXPECT_EQ(dto::background_from(text), want) << text;
}

// Fails on every event, which lets the test see what remains of a change whose broadcast could not
// be sent.
class ThrowingPublisher final : public app::EventPublisher {
public:
    void publish(const app::DomainEvent&) override { throw std::runtime_error("channel gone"); }
};

// A service call that throws is answered "command_failed", and the board stays usable.
TEST(BoardMessages, AFailedServiceCallIsAnsweredCommandFailed) {
    app::board::BoardService board(std::make_shared<ThrowingPublisher>());
    realtime::OutgoingQueue queue;
    // An empty queue gives a JSON null, so a missing reply fails the comparison instead of
    // dereferencing nothing.
    auto reply = [&] {
        auto m = queue.try_take();
        return m ? json::parse(*m->text) : json();
    };
    realtime::handle_board_message(board, json{{"type", "BOARD_COMMAND"}, {"command", "TAKE"}, {"msgId", "t"}}, queue,
                                   "dev-a", "Desk");
    EXPECT_EQ(reply(), (json{{"type", "ERROR"},
                             {"error", "command_failed"},
                             {"message", "The command failed on the server"},
                             {"command", "TAKE"},
                             {"msgId", "t"}}));
    json draw = {{"type", "BOARD_DRAW"}, {"strokeId", "s"}, {"tool", "pen"},       {"color", "#ffffff"},
                 {"side", 0},            {"frame", {800, 600}}, {"points", {{1, 1}}}, {"opId", "d"}};
    // The take before it was answered with an error but did stand. Had it been undone, this draw
    // would meet a free board and be refused with "not_board_holder" instead of reaching the
    // publisher.
    realtime::handle_board_message(board, draw, queue, "dev-a", "Desk");
    EXPECT_EQ(reply(), (json{{"type", "ERROR"},
                             {"error", "command_failed"},
                             {"message", "The command failed on the server"},
                             {"command", "BOARD_DRAW"},
                             {"msgId", "d"}}));
    // Two messages gave two replies, so a failure is answered once.
    EXPECT_FALSE(queue.try_take());
    EXPECT_EQ(board.snapshot().revision, 1u);  // the change stood; only its sending failed
    EXPECT_FALSE(board.is_on_air());
}

}  // namespace
}  // namespace orvane::host
