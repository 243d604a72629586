/*
 * Drives the board service through a recording publisher and checks which calls publish a full
 * state, which publish a stroke chunk and which publish nothing. Most tests take the board, throw
 * away the events of the setup, act, and then look at what arrived. The device that took the board
 * may draw, flip, undo and clear, while another device gets an error naming the holder. The last
 * test lets four threads change one board and checks that the states leave in the order of the
 * changes.
 */
#include "application/board/board_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::app::board {
namespace {

namespace db = domain::board;

class RecordingPublisher final : public EventPublisher {
public:
    std::function<void()> while_publishing;  // widens races in the ordering test
    void publish(const DomainEvent& event) override {
        // Runs before the lock is taken, so two calls that get here together could record their
        // events in either order. The ordering test depends on this: only a caller that publishes
        // one change at a time keeps the order. The function is read without the lock, so it must
        // be set while no other thread publishes.
        if (while_publishing) while_publishing();
        std::lock_guard lock(mu);
        events.push_back(event);
    }
    std::vector<DomainEvent> take() {
        std::lock_guard lock(mu);
        // Hands out the events and leaves an empty list in one step under the lock, so no event is
        // lost or returned twice.
        return std::exchange(events, {});
    }
    std::mutex mu;
    std::vector<DomainEvent> events;
};

const db::StrokeStyle kPen = db::StrokeStyle::make(db::Tool::Pen, {255, 0, 0}, 4);
const db::StrokeStyle kLaser = db::StrokeStyle::make(db::Tool::Laser, {255, 0, 0}, 4);

std::vector<db::Point> pts(std::size_t n) { return std::vector<db::Point>(n, db::Point{5, 6, 7}); }

// Gives null for another kind of event and for a board event that carries a chunk. The pointer
// leads into e, so it must not be used after the event is gone.
const db::BoardSnapshot* state_of(const DomainEvent& e) {
    const auto* board = std::get_if<BoardChanged>(&e);
    return board ? std::get_if<db::BoardSnapshot>(&board->change) : nullptr;
}
const db::StrokeChunk* chunk_of(const DomainEvent& e) {
    const auto* board = std::get_if<BoardChanged>(&e);
    return board ? std::get_if<db::StrokeChunk>(&board->change) : nullptr;
}

struct Rig {
    // Has to stay above board: members are initialised in the order of declaration, and the board
    // is built from this pointer.
    std::shared_ptr<RecordingPublisher> events = std::make_shared<RecordingPublisher>();
    BoardService board{events};
    // Makes the device the holder and drops the resulting state, so that later counts start at
    // zero. A failed ASSERT_TRUE returns from this helper only, and the calling test goes on.
    void hold(const std::string& device = "dev-a") {
        ASSERT_TRUE(board.take({device, "Desk"}));
        events->take();
    }
};

TEST(BoardService, PublishesAStateOnlyWhenTheBoardChanged) {
    struct Case {
        const char* what;
        std::function<void(BoardService&)> setup;
        std::function<void(BoardService&)> act;
        bool publishes;
    };
    auto take = [](BoardService& b) { (void)b.take({"dev-a", "Desk"}); };
    auto stroke = [](BoardService& b) { (void)b.draw("dev-a", 0, "s", kPen, {}, pts(1), std::nullopt); };
    auto none = [](BoardService&) {};
    // Each case pairs a starting state with one call. Calls that leave the board as it was, such
    // as a second take by the holder, must stay silent, but a reset publishes even when the board
    // is fresh.
    for (const auto& c : std::vector<Case>{
             {"take of a free board", none, take, true},
             {"second take by the holder", take, take, false},
             {"flip by the holder", take, [](BoardService& b) { (void)b.flip("dev-a"); }, true},
             {"undo of an empty side", take, [](BoardService& b) { (void)b.undo("dev-a"); }, false},
             {"undo of a stroke", [&](BoardService& b) { take(b); stroke(b); },
              [](BoardService& b) { (void)b.undo("dev-a"); }, true},
             {"clear of an empty side", take, [](BoardService& b) { (void)b.clear("dev-a"); }, false},
             {"clear of strokes", [&](BoardService& b) { take(b); stroke(b); },
              [](BoardService& b) { (void)b.clear("dev-a"); }, true},
             {"on air", none, [](BoardService& b) { b.go_on_air(); }, true},
             {"on air twice", [](BoardService& b) { b.go_on_air(); }, [](BoardService& b) { b.go_on_air(); }, false},
             {"release of a free board off air", none, [](BoardService& b) { b.release(); }, false},
             {"release of a held board", take, [](BoardService& b) { b.release(); }, true},
             {"background unchanged", none, [](BoardService& b) { b.set_background(db::Background::Black); }, false},
             {"background changed", none, [](BoardService& b) { b.set_background(db::Background::White); }, true},
             {"holder connection of another device", take,
              [](BoardService& b) { EXPECT_FALSE(b.set_holder_connected("dev-b", false)); }, false},
             {"holder connection unchanged", take,
              [](BoardService& b) { EXPECT_FALSE(b.set_holder_connected("dev-a", true)); }, false},
             {"holder goes offline", take,
              [](BoardService& b) { EXPECT_TRUE(b.set_holder_connected("dev-a", false)); }, true},
             {"snapshot", take, [](BoardService& b) { (void)b.snapshot(); }, false},
             {"reset of a fresh board", none, [](BoardService& b) { b.reset(); }, true},
         }) {
        Rig rig;
        c.setup(rig.board);
        // Discards what the setup published, so the count below covers the tested call alone.
        rig.events->take();
        c.act(rig.board);
        auto events = rig.events->take();
        // The count is exact, so a change that publishes twice fails too. ASSERT also stops the
        // test before events[0] is read from an empty list.
        ASSERT_EQ(events.size(), c.publishes ? 1u : 0u) << c.what;
        if (c.publishes) EXPECT_TRUE(state_of(events[0])) << c.what;
    }
}

TEST(BoardService, RefusalsNameTheHolderAndChangeNothing) {
    Rig rig;
    // A free board refuses as well, but there is no holder to name, so the message differs from
    // the one for a held board.
    auto free_draw = rig.board.draw("dev-b", 0, "s", kPen, {}, pts(1), std::nullopt);
    ASSERT_FALSE(free_draw);
    EXPECT_EQ(free_draw.error().message(), "Take the board before drawing on it");
    EXPECT_FALSE(rig.board.flip("dev-b"));

    rig.hold("dev-a");
    // The braced list is built before the loop body runs, so all four calls are made first, and
    // each must still find dev-a holding the board.
    for (auto result : {rig.board.take({"dev-b", "Pult"}), rig.board.flip("dev-b"), rig.board.undo("dev-b"),
                        rig.board.clear("dev-b")}) {
        ASSERT_FALSE(result);
        // The error carries the name given when the board was taken, not the device id dev-a.
        EXPECT_EQ(result.error(), (BoardError{BoardError::Kind::HeldBy, "Desk"}));
    }
    auto held_draw = rig.board.draw("dev-b", 1, "s", kLaser, {}, pts(1), std::nullopt);
    ASSERT_FALSE(held_draw);
    EXPECT_EQ(held_draw.error().message(), "The pen is held by Desk");
    EXPECT_TRUE(rig.events->take().empty());
    // Still 0, so neither the refused flip nor the refused draw on side 1 turned the board.
    EXPECT_EQ(rig.board.snapshot().side, 0);
}

TEST(BoardService, DrawPublishesEveryAcceptedChunkAndNeverAState) {
    Rig rig;
    // Empty chunks are accepted from anybody, silently.
    EXPECT_TRUE(rig.board.draw("nobody", 0, "s", kPen, {}, {}, std::nullopt));
    EXPECT_TRUE(rig.events->take().empty());

    rig.hold("dev-a");
    ASSERT_TRUE(rig.board.draw("dev-a", 1, "s", kPen, db::Frame::make(1920, 1080), pts(3), std::nullopt));
    // The last argument replaces the device as the origin of the chunk: the pen stroke above has
    // none and reports dev-a, this one reports tablet-7.
    ASSERT_TRUE(rig.board.draw("dev-a", 1, "l", kLaser, {}, pts(2), std::string("tablet-7")));
    auto events = rig.events->take();
    ASSERT_EQ(events.size(), 2u);
    const auto* pen = chunk_of(events[0]);
    ASSERT_TRUE(pen);
    EXPECT_EQ(pen->origin, "dev-a");
    EXPECT_EQ(pen->side, 1);
    EXPECT_FALSE(pen->ephemeral);
    EXPECT_EQ(pen->points.size(), 3u);
    const auto* laser = chunk_of(events[1]);
    ASSERT_TRUE(laser);
    EXPECT_TRUE(laser->ephemeral);
    EXPECT_EQ(laser->origin, "tablet-7");
    // Two strokes were accepted but the revision is 1: the laser stroke is ephemeral and does not
    // raise it.
    EXPECT_EQ(rig.board.snapshot().revision, 1u);

    // Points the journal dropped still reach the screens.
    ASSERT_TRUE(rig.board.draw("dev-a", 0, "big", kPen, {}, pts(db::kMaxStrokePoints + 7), std::nullopt));
    events = rig.events->take();
    ASSERT_EQ(events.size(), 1u);
    // The chunk must hold all the points sent, seven more than one stroke may keep.
    EXPECT_EQ(chunk_of(events[0])->points.size(), db::kMaxStrokePoints + 7);
}

TEST(BoardService, FlipKeepsTheRevisionAndReleaseFreesEverything) {
    Rig rig;
    rig.hold();
    ASSERT_TRUE(rig.board.draw("dev-a", 0, "s", kPen, {}, pts(1), std::nullopt));
    rig.board.go_on_air();
    auto flipped = rig.board.flip("dev-a");
    ASSERT_TRUE(flipped);
    EXPECT_EQ(flipped->side, 1);
    // The 1 comes from the single stroke; taking the board, going on air and flipping do not raise
    // the revision.
    EXPECT_EQ(flipped->revision, 1u);
    // The stroke lies on side 0, and the snapshot after the flip shows side 1, which is empty.
    EXPECT_TRUE(flipped->strokes.empty());
    EXPECT_TRUE(rig.board.is_on_air());
    auto released = rig.board.release();
    EXPECT_FALSE(released.holder || released.holder_online || released.on_air);
    EXPECT_FALSE(rig.board.is_on_air());

    auto fresh = rig.board.reset();
    // Reset starts the count again, so revisions grow only between two resets.
    EXPECT_EQ(fresh.revision, 0u);
    EXPECT_EQ(fresh.side, 0);
    EXPECT_TRUE(fresh.strokes.empty());
    EXPECT_EQ(fresh.background, db::Background::Black);
}

// Each undo raises the revision, so the states must reach the publisher with growing revisions
// and every chunk must come after the state of the change before it.
TEST(BoardService, EventsLeaveInTheOrderOfTheChangesUnderConcurrency) {
    Rig rig;
    rig.hold();
    // The pause makes it likely that threads overtake each other if the service publishes outside
    // its own ordering. It is set before the threads start, as they read it without a lock.
    rig.events->while_publishing = [] { std::this_thread::sleep_for(std::chrono::microseconds(50)); };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run; rig can be a
        // reference because the threads are joined before it goes away. All threads draw as the
        // holder, so no call is refused. An undo may take back a stroke of another thread, which
        // does not matter here.
        threads.emplace_back([&rig, t] {
            for (int i = 0; i < 200; ++i) {
                (void)rig.board.draw("dev-a", 0, "s" + std::to_string(t) + "-" + std::to_string(i), kPen, {}, pts(1),
                                     std::nullopt);
                (void)rig.board.undo("dev-a");
            }
        });
    }
    for (auto& t : threads) t.join();
    std::uint64_t last = 0;
    std::size_t states = 0;
    for (const auto& e : rig.events->take()) {
        if (const auto* s = state_of(e)) {
            // Strictly greater, so a state that arrives late or twice fails.
            EXPECT_GT(s->revision, last);
            last = s->revision;
            ++states;
        }
    }
    // Without this check the loop would also pass if no state had arrived.
    EXPECT_GT(states, 0u);
    // Every thread ends with an undo, so the last change of all is an undo, and the last published
    // state must match the board.
    EXPECT_EQ(last, rig.board.snapshot().revision);
}

}  // namespace
}  // namespace orvane::app::board
