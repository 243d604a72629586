/*
 * Tests the shared drawing board from its clamped values up to the rules on who may draw. A board
 * has two sides, each a journal of strokes with its own revision and point count, and a single
 * holder who must take the pen before drawing, undoing or clearing. Calls report a refusal
 * separately from whether anything changed, and the tests lean on that difference: full strokes,
 * laser marks and a repeated take are accepted without a change. Limits are reached through the
 * domain's constants where possible, so most checks follow them if they move.
 */
#include "domain/board/board.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane::domain::board {
namespace {

// The ordinary journaled style. Most tests use it because a laser stroke would leave nothing
// behind to count.
const StrokeStyle kPen = StrokeStyle::make(Tool::Pen, {255, 255, 255}, 3);

std::vector<Point> points(std::size_t n) { return std::vector<Point>(n, Point{1, 2, 3}); }

// Takes the pen through take, since draw, undo and clear refuse a device that does not hold it.
Board held_by(const std::string& device) {
    Board b;
    b.take({device, "Desk"});
    return b;
}

TEST(BoardValues, ClampPointsFramesAndWidths) {
    struct PointCase {
        std::int64_t x, y, pressure;
        Point want;
    };
    // Values out of range are moved to the nearest bound and not refused: (-5, 12000, 300) becomes
    // (0, 10000, 255). The 64-bit extremes show that clamping comes before any narrowing; the
    // other order could wrap INT64_MAX to a small number.
    for (const auto& c : std::vector<PointCase>{{-5, 12000, 300, {0, 10000, 255}},
                                                {0, 10000, 0, {0, 10000, 0}},
                                                {5000, 1, -1, {5000, 1, 0}},
                                                {INT64_MIN, INT64_MAX, 128, {0, 10000, 128}}})
        EXPECT_EQ(Point::make(c.x, c.y, c.pressure), c.want) << c.x << "," << c.y << "," << c.pressure;

    struct FrameCase {
        std::int64_t w, h;
        Frame want;
    };
    // Width and height are clamped apart, so a frame's proportions may change: 100x5000 becomes
    // 320x4320.
    for (const auto& c : std::vector<FrameCase>{{100, 5000, {320, 4320}},
                                                {320, 240, {320, 240}},
                                                {7681, 239, {7680, 240}},
                                                {1920, 1080, {1920, 1080}}})
        EXPECT_EQ(Frame::make(c.w, c.h), c.want) << c.w << "x" << c.h;

    // The table uses int so that a failing width prints as a number and not as a character. Inputs
    // must stay within 255, because the cast would turn 256 into 0.
    for (auto [width, want] : std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {64, 64}, {65, 64}, {200, 64}, {255, 64}})
        EXPECT_EQ(StrokeStyle::make(Tool::Pen, {}, static_cast<std::uint8_t>(width)).width, want) << width;
}

TEST(BoardValues, ColoursReadOnlySevenByteHexAndWriteLowerCase) {
    struct Case {
        std::string text;
        std::optional<Color> want;
    };
    // The length is counted in bytes, so "#ff80é" has the right length and fails on its digits.
    // Each pair is read as a number that may start with a plus sign: "+f" gives 15, while "f+" and
    // "-f" are refused.
    for (const auto& c : std::vector<Case>{
             {"#FF8000", Color{255, 128, 0}},
             {"#ff8000", Color{255, 128, 0}},
             {"#+f+f+f", Color{15, 15, 15}},
             {"#000000", Color{0, 0, 0}},
             {"#ff800", std::nullopt},
             {"ff80001", std::nullopt},
             {"#gg8000", std::nullopt},
             {"#ff80\xc3\xa9", std::nullopt},
             {"#ff8000 ", std::nullopt},
             {"#-f0000", std::nullopt},
             {"#f+0000", std::nullopt},
             {"", std::nullopt},
         })
        EXPECT_EQ(Color::from_hex(c.text), c.want) << c.text;
    EXPECT_EQ((Color{255, 128, 0}).to_hex(), "#ff8000");
    // Each channel is padded to two digits: 0, 10 and 171 give 00, 0a and ab. Without padding the
    // text could not be read back.
    EXPECT_EQ((Color{0, 10, 171}).to_hex(), "#000aab");
}

TEST(BoardJournal, KeepsAtMostTheStrokeLimitOfPointsAndOnlyTheLastStrokeContinues) {
    Journal j;
    // append returns a refusal or nothing, so a false result means the chunk was accepted, even if
    // part of its points was cut off.
    ASSERT_FALSE(j.append("a", kPen, {}, points(25'000)));
    ASSERT_EQ(j.strokes.size(), 1u);
    EXPECT_EQ(j.strokes[0].points.size(), kMaxStrokePoints);
    EXPECT_EQ(j.revision, 1u);

    // Full stroke: accepted, nothing kept, revision untouched.
    EXPECT_FALSE(j.append("a", kPen, {}, points(5)));
    EXPECT_EQ(j.strokes[0].points.size(), kMaxStrokePoints);
    EXPECT_EQ(j.revision, 1u);

    // A continuation keeps the first chunk's style and frame.
    const auto other = StrokeStyle::make(Tool::Eraser, {1, 2, 3}, 9);
    ASSERT_FALSE(j.append("b", kPen, Frame::make(1920, 1080), points(2)));
    // Same id as the last stroke, so the points are joined, 2 + 3 = 5, and the new style and frame
    // are ignored. The revision goes up once per stored chunk, not per point.
    ASSERT_FALSE(j.append("b", other, Frame::make(800, 600), points(3)));
    EXPECT_EQ(j.strokes.back().points.size(), 5u);
    EXPECT_EQ(j.strokes.back().style, kPen);
    EXPECT_EQ(j.strokes.back().frame, Frame::make(1920, 1080));
    EXPECT_EQ(j.revision, 3u);

    // The id of an earlier stroke starts a new one; an empty chunk changes nothing.
    ASSERT_FALSE(j.append("a", kPen, {}, points(1)));
    EXPECT_EQ(j.strokes.size(), 3u);
    EXPECT_FALSE(j.append("zzz", kPen, {}, {}));
    EXPECT_EQ(j.strokes.size(), 3u);
    // Only the one-point chunk for "a" counted, taking the revision from 3 to 4; the empty chunk
    // was accepted without creating a stroke.
    EXPECT_EQ(j.revision, 4u);
}

TEST(BoardJournal, AFullSideRefusesNewStrokesButLetsTheLastOneGoOn) {
    Board b = held_by("dev");
    // Fills side 0 straight through its journal. The ids must differ from one call to the next, or
    // the points would join one stroke and the limit would not be reached.
    for (std::size_t i = 0; i < kMaxStrokes; ++i) b.journals[0].append("s" + std::to_string(i), kPen, {}, points(1));
    const auto last = "s" + std::to_string(kMaxStrokes - 1);
    EXPECT_EQ(b.draw("dev", 0, "new", kPen, {}, points(1)).refusal, BoardRefusal::Full);
    EXPECT_TRUE(b.draw("dev", 0, last, kPen, {}, points(1)).changed);
    EXPECT_EQ(b.journals[0].strokes.back().points.size(), 2u);
    // The stroke limit holds per side, so side 1 still takes a new stroke.
    EXPECT_TRUE(b.draw("dev", 1, "new", kPen, {}, points(1)).changed);
}

TEST(BoardJournal, ThePointBudgetOfASideRefusesNewStrokesAndDropsFurtherPoints) {
    Journal j;
    // Number of full strokes that use up one side's budget. The loop below stores one fewer, which
    // leaves room for exactly one more full stroke.
    const std::size_t strokes = kMaxSidePoints / kMaxStrokePoints;
    for (std::size_t i = 0; i + 1 < strokes; ++i) ASSERT_FALSE(j.append("s" + std::to_string(i), kPen, {}, points(kMaxStrokePoints)));
    // The last stroke that fits stops at the budget however many points it brings.
    ASSERT_FALSE(j.append("tail", kPen, {}, points(kMaxStrokePoints - 10)));
    // Only 10 of these 25 points fit. The tail reaches its own limit and the side's budget at the
    // same moment.
    ASSERT_FALSE(j.append("tail", kPen, {}, points(25)));
    EXPECT_EQ(j.point_count, kMaxSidePoints);
    EXPECT_EQ(j.strokes.back().points.size(), kMaxStrokePoints);
    const auto revision = j.revision;
    // With the budget spent, more points for the last stroke are dropped quietly and the revision
    // stays, while a new id gets an explicit refusal.
    EXPECT_FALSE(j.append("tail", kPen, {}, points(1)));
    EXPECT_EQ(j.revision, revision);
    EXPECT_EQ(j.append("more", kPen, {}, points(1)), BoardRefusal::Full);

    // Room comes back with undo and clear.
    ASSERT_TRUE(j.pop());
    EXPECT_EQ(j.point_count, kMaxSidePoints - kMaxStrokePoints);
    EXPECT_FALSE(j.append("more", kPen, {}, points(1)));
    ASSERT_TRUE(j.clear());
    EXPECT_EQ(j.point_count, 0u);
    EXPECT_TRUE(j.strokes.empty());
}

TEST(BoardRevisions, CountPerSideAndSumInTheSnapshot) {
    Board b = held_by("dev");
    b.draw("dev", 0, "a", kPen, {}, points(1));
    b.draw("dev", 0, "b", kPen, {}, points(1));
    b.draw("dev", 1, "c", kPen, {}, points(1));
    // The snapshot adds the revisions of both sides, 2 + 1 = 3, but lists only the strokes of the
    // current side. Turning the board therefore leaves the number unchanged, as the next lines
    // show.
    EXPECT_EQ(b.snapshot().revision, 3u);
    EXPECT_EQ(b.snapshot().strokes.size(), 2u);
    b.side = 1;
    EXPECT_EQ(b.snapshot().revision, 3u);
    EXPECT_EQ(b.snapshot().strokes.size(), 1u);

    // Laser: accepted, nothing journaled.
    auto laser = b.draw("dev", 1, "l", StrokeStyle::make(Tool::Laser, {}, 2), {}, points(3));
    EXPECT_FALSE(laser.refused());
    EXPECT_FALSE(laser.changed);
    EXPECT_EQ(b.snapshot().revision, 3u);

    // Clear counts once however many strokes, and leaves the other side alone.
    b.side = 0;
    b.draw("dev", 0, "d", kPen, {}, points(1));
    EXPECT_TRUE(b.clear("dev").changed);
    // Side 0 had three draws, a, b and d, and the clear is the fourth change. Clearing or undoing
    // on the now empty side changes nothing and must not count.
    EXPECT_EQ(b.journals[0].revision, 4u);
    EXPECT_EQ(b.journals[1].strokes.size(), 1u);
    EXPECT_FALSE(b.clear("dev").changed);
    EXPECT_FALSE(b.undo("dev").changed);
    EXPECT_EQ(b.journals[0].revision, 4u);
}

TEST(BoardHolder, OnlyTheHolderDrawsUndoesAndClears) {
    struct Case {
        const char* what;
        std::optional<std::string> holder;  // who holds the pen first
        std::string caller;
        // A plain function pointer lets one table hold different actions. The lambdas convert to
        // it only because they capture nothing; kPen is reachable as a namespace constant.
        RuleResult (*act)(Board&, const std::string&);
        std::optional<BoardRefusal> refusal;
    };
    auto draw = [](Board& b, const std::string& who) { return b.draw(who, 0, "x", kPen, {}, points(1)); };
    auto laser = [](Board& b, const std::string& who) {
        return b.draw(who, 0, "x", StrokeStyle::make(Tool::Laser, {}, 1), {}, points(1));
    };
    auto undo = [](Board& b, const std::string& who) { return b.undo(who); };
    auto clear = [](Board& b, const std::string& who) { return b.clear(who); };
    auto take = [](Board& b, const std::string& who) { return b.take({who, "Other name"}); };
    for (const auto& c : std::vector<Case>{
             {"draw on a free board", std::nullopt, "a", draw, BoardRefusal::NotHolder},
             {"draw by another device", "b", "a", draw, BoardRefusal::NotHolder},
             {"laser by another device", "b", "a", laser, BoardRefusal::NotHolder},
             {"draw by the holder", "a", "a", draw, std::nullopt},
             {"device id compared byte for byte", "a", "A", draw, BoardRefusal::NotHolder},
             {"undo by another device", "b", "a", undo, BoardRefusal::NotHolder},
             {"clear by another device", "b", "a", clear, BoardRefusal::NotHolder},
             {"take while another holds", "b", "a", take, BoardRefusal::NotHolder},
             {"take of a free board", std::nullopt, "a", take, std::nullopt},
         }) {
        Board b;
        if (c.holder) b.take({*c.holder, "Desk"});
        // Taken after the first holder has the pen and before the act, so a refused act can be
        // shown to leave revision and holder as they were.
        const auto before = b.snapshot();
        auto result = c.act(b, c.caller);
        EXPECT_EQ(result.refusal, c.refusal) << c.what;
        if (c.refusal) {
            EXPECT_EQ(b.snapshot().revision, before.revision) << c.what;
            EXPECT_EQ(b.holder, before.holder) << c.what;
        }
    }
}

TEST(BoardHolder, TakeKeepsTheFirstNameAndReleaseFreesAndTakesOffAir) {
    Board b;
    EXPECT_TRUE(b.take({"a", "Desk"}).changed);
    EXPECT_TRUE(b.holder_online);
    // Taking again with the same device id is harmless: no refusal, no change, and the new name is
    // ignored. Both flags have to be looked at to tell this from a first take.
    auto again = b.take({"a", "Renamed"});
    EXPECT_FALSE(again.refused());
    EXPECT_FALSE(again.changed);
    EXPECT_EQ(b.holder->name, "Desk");

    // Undo after a handover removes the previous holder's stroke.
    b.draw("a", 0, "s", kPen, {}, points(1));
    EXPECT_TRUE(b.release());
    EXPECT_FALSE(b.holder || b.holder_online || b.on_air);
    b.take({"b", "Pult"});
    // Undo works on the last stroke of the side, not of the device, so "b" can remove what "a"
    // drew.
    EXPECT_TRUE(b.undo("b").changed);
    EXPECT_TRUE(b.journals[0].strokes.empty());

    Board free;
    EXPECT_FALSE(free.release());
    // On air without a holder: release still has something to switch off and reports a change,
    // whereas on an untouched board it reports none.
    free.on_air = true;
    EXPECT_TRUE(free.release());
    EXPECT_FALSE(free.on_air);
}

TEST(BoardError, TextsAndCodes) {
    EXPECT_EQ((BoardError{BoardError::Kind::NotHolder, {}}).message(), "Take the board before drawing on it");
    EXPECT_EQ((BoardError{BoardError::Kind::Full, {}}).message(), "The board is full \u2014 clear it before drawing more");
    EXPECT_EQ((BoardError{BoardError::Kind::HeldBy, "Пульт"}).message(), "The pen is held by Пульт");
    EXPECT_EQ((BoardError{BoardError::Kind::Full, {}}).code(), "board_full");
    // HeldBy and NotHolder share one code, so a client that reads only the code cannot tell them
    // apart; the holder's name appears in the message alone.
    EXPECT_EQ((BoardError{BoardError::Kind::HeldBy, "x"}).code(), "not_board_holder");
    EXPECT_EQ((BoardError{BoardError::Kind::NotHolder, {}}).code(), "not_board_holder");
}

TEST(BoardChunk, WithOriginReplacesAnyEarlierOrigin) {
    StrokeChunk chunk{"s", points(2), "first", {}, 1, false, kPen};
    // Works on a copy: the new origin replaces the old one there, the points come along, and the
    // source chunk still says "first".
    auto copy = chunk.with_origin("second");
    EXPECT_EQ(copy.origin, "second");
    EXPECT_EQ(chunk.origin, "first");
    EXPECT_EQ(copy.points.size(), 2u);
}

}  // namespace
}  // namespace orvane::domain::board
