#pragma once
// The drawing board: two sides with a journal of strokes each, the holder of the pen, the on-air
// flag and the background. Plain data and rules; the board service serialises every access.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::domain::board {

// Per journal: strokes kept, and points kept in one stroke.
inline constexpr std::size_t kMaxStrokes = 20'000;
inline constexpr std::size_t kMaxStrokePoints = 20'000;
// Points kept on one side in all. The two limits above alone allow 400 million points a side
// (2.4 GB), and a snapshot copies a whole side: this keeps a full side near 3 MB in memory.
inline constexpr std::size_t kMaxSidePoints = 500'000;

enum class Tool : std::uint8_t { Pen = 0, Highlighter = 1, Eraser = 2, Laser = 3 };
enum class Background : std::uint8_t { Black = 0, White = 1 };

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    // "#rrggbb" in lower case.
    std::string to_hex() const;
    // Exactly "#" and three groups of two hexadecimal characters; none for anything else.
    static std::optional<Color> from_hex(std::string_view text);
    bool operator==(const Color&) const = default;
};

// The drawing surface of the device that drew a stroke.
struct Frame {
    std::uint16_t width = 320;
    std::uint16_t height = 240;

    // Clamped to 320..7680 by 240..4320.
    static Frame make(std::int64_t width, std::int64_t height);
    bool operator==(const Frame&) const = default;
};

// Six bytes a point: strokes of many thousand points stay small.
struct Point {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t pressure = 0;

    // x and y clamped to 0..10000, pressure to 0..255.
    static Point make(std::int64_t x, std::int64_t y, std::int64_t pressure);
    bool operator==(const Point&) const = default;
};

struct StrokeStyle {
    Tool tool = Tool::Pen;
    Color color;
    std::uint8_t width = 1;

    // A width of 0 becomes 1, above 64 becomes 64.
    static StrokeStyle make(Tool tool, Color color, std::uint8_t width);
    bool operator==(const StrokeStyle&) const = default;
};

struct Stroke {
    std::string id;
    std::vector<Point> points;
    Frame frame;
    StrokeStyle style;
    bool operator==(const Stroke&) const = default;
};

enum class BoardRefusal : std::uint8_t { NotHolder = 0, Full = 1 };

// A board rule's verdict: refused, or accepted with or without a change.
struct RuleResult {
    std::optional<BoardRefusal> refusal;
    bool changed = false;

    static RuleResult change(bool changed) { return {std::nullopt, changed}; }
    static RuleResult refuse(BoardRefusal r) { return {r, false}; }
    bool refused() const { return refusal.has_value(); }
};

struct Journal {
    std::vector<Stroke> strokes;  // oldest first
    std::uint64_t revision = 0;
    std::size_t point_count = 0;  // over all strokes, for the side's point budget

    // One chunk: continues the last stroke when the id matches, else starts a new one. Refused
    // with Full only for a new stroke on a full side; points past a limit are dropped.
    std::optional<BoardRefusal> append(const std::string& id, const StrokeStyle& style, const Frame& frame,
                                       const std::vector<Point>& points);
    // Removes the last stroke; false when there is none.
    bool pop();
    // Removes every stroke; false when there was none.
    bool clear();
};

struct Holder {
    std::string device_id;
    std::string name;
    bool operator==(const Holder&) const = default;
};

// What clients are shown: the current side's strokes and the board's flags.
struct BoardSnapshot {
    std::vector<Stroke> strokes;
    std::optional<Holder> holder;
    std::uint64_t revision = 0;  // both sides' revisions added
    bool on_air = false;
    Background background = Background::Black;
    bool holder_online = false;
    std::uint8_t side = 0;
};

// One drawing message as every screen receives it: all of its points, kept or not.
struct StrokeChunk {
    std::string id;
    std::vector<Point> points;
    std::optional<std::string> origin;
    Frame frame;
    std::uint8_t side = 0;
    bool ephemeral = false;
    StrokeStyle style;

    StrokeChunk with_origin(std::string origin_text) const&;
    StrokeChunk with_origin(std::string origin_text) &&;
};

struct Board {
    Journal journals[2];
    std::optional<Holder> holder;
    std::uint8_t side = 0;
    bool holder_online = false;
    bool on_air = false;
    Background background = Background::Black;

    // Whether the device holds the pen (byte-for-byte device id).
    bool is_holder(std::string_view device_id) const;

    RuleResult draw(std::string_view device_id, std::uint8_t side, const std::string& stroke_id,
                    const StrokeStyle& style, const Frame& frame, const std::vector<Point>& points);
    RuleResult take(const Holder& holder);
    RuleResult undo(std::string_view device_id);
    RuleResult clear(std::string_view device_id);
    // Frees the pen and takes the board off air; anybody may.
    bool release();
    BoardSnapshot snapshot() const;
};

struct BoardError {
    enum class Kind : std::uint8_t { NotHolder, Full, HeldBy };
    Kind kind = Kind::NotHolder;
    std::string holder_name;  // for HeldBy

    std::string message() const;
    // "board_full" for Full, "not_board_holder" otherwise.
    std::string_view code() const;
    bool operator==(const BoardError&) const = default;
};

}  // namespace orvane::domain::board
