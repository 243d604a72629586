/*
 * Keeps the strokes of a two-sided board and decides who may change them. Board checks the caller
 * against the holder first and only then hands the work to a Journal: draw to the side it is
 * given, undo and clear to the current side. A journal keeps point_count equal to the points in
 * its strokes and raises revision on every change, removals included, so the sum in a snapshot
 * moves whenever either side changes. The make functions clamp numbers into range, while from_hex
 * rejects bad text.
 */
#include "domain/board/board.hpp"

#include <algorithm>

namespace orvane::domain::board {

namespace {

std::int64_t clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) { return std::min(std::max(v, lo), hi); }

std::optional<std::uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// Two characters read as an unsigned hexadecimal number: two digits, or "+" and one digit.
std::optional<std::uint8_t> hex_group(char a, char b) {
    auto low = hex_digit(b);
    if (!low) return std::nullopt;
    // The low digit is checked first, so "++" is rejected while "+a" reads as 10.
    if (a == '+') return *low;
    auto high = hex_digit(a);
    if (!high) return std::nullopt;
    return static_cast<std::uint8_t>(*high * 16 + *low);
}

}  // namespace

std::string Color::to_hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "#";
    for (std::uint8_t c : {r, g, b}) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
    }
    return out;
}

std::optional<Color> Color::from_hex(std::string_view text) {
    // The length is tested first, so indexes 0 to 6 exist below.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    auto r = hex_group(text[1], text[2]);
    auto g = hex_group(text[3], text[4]);
    auto b = hex_group(text[5], text[6]);
    if (!r || !g || !b) return std::nullopt;
    return Color{*r, *g, *b};
}

Frame Frame::make(std::int64_t width, std::int64_t height) {
    // Clamping is done in 64 bits before the cast: a width of 70000 becomes 7680, where the cast
    // alone would wrap it to 4464.
    return {static_cast<std::uint16_t>(clamp(width, 320, 7680)), static_cast<std::uint16_t>(clamp(height, 240, 4320))};
}

Point Point::make(std::int64_t x, std::int64_t y, std::int64_t pressure) {
    return {static_cast<std::uint16_t>(clamp(x, 0, 10000)), static_cast<std::uint16_t>(clamp(y, 0, 10000)),
            static_cast<std::uint8_t>(clamp(pressure, 0, 255))};
}

StrokeStyle StrokeStyle::make(Tool tool, Color color, std::uint8_t width) {
    return {tool, color, static_cast<std::uint8_t>(std::clamp<int>(width, 1, 64))};
}

std::optional<BoardRefusal> Journal::append(const std::string& id, const StrokeStyle& style, const Frame& frame,
                                            const std::vector<Point>& points) {
    if (points.empty()) return std::nullopt;
    // The inner min keeps the unsigned subtraction from wrapping. With 499,990 points on the side
    // the budget is 10.
    const std::size_t budget = kMaxSidePoints - std::min(point_count, kMaxSidePoints);
    // Only the newest stroke can be continued: an id seen again after another stroke starts a
    // second stroke. A continued stroke keeps its first style and frame.
    if (!strokes.empty() && strokes.back().id == id) {
        auto& kept = strokes.back().points;
        // With 19,990 points in the stroke and a budget of 500, room is 10, so a chunk of 25 adds
        // its first 10 points.
        const std::size_t room = std::min(kMaxStrokePoints - std::min(kept.size(), kMaxStrokePoints), budget);
        const std::size_t take = std::min(room, points.size());
        if (take == 0) return std::nullopt;
        kept.insert(kept.end(), points.begin(), points.begin() + static_cast<std::ptrdiff_t>(take));
        point_count += take;
        ++revision;
        return std::nullopt;
    }
    if (strokes.size() >= kMaxStrokes || budget == 0) return BoardRefusal::Full;
    // Budget and points are both non-zero here, so a stored stroke has at least one point.
    const std::size_t take = std::min({kMaxStrokePoints, budget, points.size()});
    strokes.push_back(Stroke{id, std::vector<Point>(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(take)),
                             frame, style});
    point_count += take;
    ++revision;
    return std::nullopt;
}

bool Journal::pop() {
    if (strokes.empty()) return false;
    // The count must be lowered before pop_back, while the stroke's size can still be read.
    point_count -= strokes.back().points.size();
    strokes.pop_back();
    ++revision;
    return true;
}

bool Journal::clear() {
    if (strokes.empty()) return false;
    strokes.clear();
    point_count = 0;
    ++revision;
    return true;
}

StrokeChunk StrokeChunk::with_origin(std::string origin_text) const& {
    StrokeChunk copy = *this;
    copy.origin = std::move(origin_text);
    return copy;
}

StrokeChunk StrokeChunk::with_origin(std::string origin_text) && {
    origin = std::move(origin_text);
    return std::move(*this);
}

// With no holder this is false for every device, so draw, undo and clear are all refused until
// someone takes the pen.
bool Board::is_holder(std::string_view device_id) const { return holder && holder->device_id == device_id; }

RuleResult Board::draw(std::string_view device_id, std::uint8_t on_side, const std::string& stroke_id,
                       const StrokeStyle& style, const Frame& frame, const std::vector<Point>& points) {
    if (!is_holder(device_id)) return RuleResult::refuse(BoardRefusal::NotHolder);
    if (style.tool == Tool::Laser) return RuleResult::change(false);
    // The mask keeps the index within the two journals: side 2 maps to 0 and 3 to 1. An unrefused
    // stroke reports a change even if its points were all dropped.
    if (auto refused = journals[on_side & 1].append(stroke_id, style, frame, points)) return RuleResult::refuse(*refused);
    return RuleResult::change(true);
}

RuleResult Board::take(const Holder& who) {
    if (!holder) {
        holder = who;
        holder_online = true;
        return RuleResult::change(true);
    }
    // Taking the pen again from the same device leaves the stored name and holder_online as they
    // were.
    if (holder->device_id == who.device_id) return RuleResult::change(false);
    return RuleResult::refuse(BoardRefusal::NotHolder);
}

RuleResult Board::undo(std::string_view device_id) {
    if (!is_holder(device_id)) return RuleResult::refuse(BoardRefusal::NotHolder);
    // side is used unmasked here, so it must stay 0 or 1.
    return RuleResult::change(journals[side].pop());
}

RuleResult Board::clear(std::string_view device_id) {
    if (!is_holder(device_id)) return RuleResult::refuse(BoardRefusal::NotHolder);
    return RuleResult::change(journals[side].clear());
}

bool Board::release() {
    // Read before the fields are reset. An on-air board without a holder also counts as changed;
    // strokes are kept.
    const bool changed = holder.has_value() || on_air;
    holder.reset();
    holder_online = false;
    on_air = false;
    return changed;
}

BoardSnapshot Board::snapshot() const {
    return {journals[side].strokes, holder,         journals[0].revision + journals[1].revision,
            on_air,                 background,     holder_online,
            side};
}

std::string BoardError::message() const {
    switch (kind) {
        case Kind::NotHolder: return "Take the board before drawing on it";
        case Kind::Full: return "The board is full — clear it before drawing more";
        case Kind::HeldBy: return "The pen is held by " + holder_name;
    }
    return {};
}

std::string_view BoardError::code() const { return kind == Kind::Full ? "board_full" : "not_board_holder"; }

}  // namespace orvane::domain::board
