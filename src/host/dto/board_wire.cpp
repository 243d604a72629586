/*
 * Turns board snapshots and stroke chunks into JSON text, and client messages back into checked
 * values. Writing appends straight to one string: ObjectText puts down braces, commas and key
 * names, and the put_ helpers add the value after each key. Reading uses small helpers that return
 * none for a missing or malformed field, so read_board_draw can stop at the first bad one. Both
 * directions share tool_name, so a tool is read under the name it is written with.
 */
#include "host/dto/board_wire.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace orvane::host::dto {

namespace db = domain::board;
using nlohmann::json;

namespace {

// Written by hand rather than through a JSON tree: a full side holds half a million points, and
// a tree would take a few hundred bytes for each of them.
void put_uint(std::string& out, std::uint64_t v) {
    char buf[24];
    // The largest 64-bit value has 20 digits, so 24 bytes suffice and the error code of to_chars
    // needs no check.
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, end);
}

void put_text(std::string& out, std::string_view text) {
    // The library does the quoting and escaping; with the replace handler, bytes that are not
    // valid UTF-8 become U+FFFD where the default handler would throw.
    out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

void put_frame(std::string& out, const db::Frame& f) {
    out += "{\"height\":";
    put_uint(out, f.height);
    out += ",\"width\":";
    put_uint(out, f.width);
    out += '}';
}

void put_points(std::string& out, const std::vector<db::Point>& points) {
    out += '[';
    bool first = true;
    for (const auto& p : points) {
        if (!first) out += ',';
        first = false;
        out += "{\"pressure\":";
        put_uint(out, p.pressure);
        out += ",\"x\":";
        put_uint(out, p.x);
        out += ",\"y\":";
        put_uint(out, p.y);
        out += '}';
    }
    out += ']';
}

// One object's keys, written in the order the caller gives them (sorted, as every message is).
class ObjectText {
public:
    explicit ObjectText(std::string& out) : out_(out) { out_ += '{'; }
    // The closing brace comes from the destructor, so the object ends where its scope ends; a
    // nested object must be gone before the next key of the outer one is written.
    ~ObjectText() { out_ += '}'; }
    ObjectText(const ObjectText&) = delete;
    ObjectText& operator=(const ObjectText&) = delete;
    // Writes the separator, the quoted name and the colon, then hands back the output for the
    // caller to append exactly one value. The name is not escaped, so it must be plain text:
    // key("a") writes "a": and a following key("b") writes ,"b":
    std::string& key(std::string_view name) {
        out_ += first_ ? "\"" : ",\"";
        first_ = false;
        out_ += name;
        out_ += "\":";
        return out_;
    }

private:
    std::string& out_;
    bool first_ = true;
};

// One journaled stroke of BOARD_STATE.
void put_stroke(std::string& out, const db::Stroke& s) {
    ObjectText o(out);
    put_text(o.key("color"), s.style.color.to_hex());
    put_frame(o.key("frame"), s.frame);
    put_text(o.key("id"), s.id);
    put_points(o.key("points"), s.points);
    put_text(o.key("tool"), tool_name(s.style.tool));
    put_uint(o.key("width"), s.style.width);
}

// The pointer refers into the message and is valid only as long as that is; a key present with the
// value null still gives a pointer, not nullptr.
const json* field(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text_of(const json& object, const char* key) {
    const json* v = field(object, key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

// A JSON integer within lo..hi; floats, texts and values out of range give none.
std::optional<std::int64_t> integer_in(const json* v, std::int64_t lo, std::int64_t hi) {
    if (!v) return std::nullopt;
    // The JSON reader holds non-negative integers as unsigned, so this branch compares with hi
    // alone; that is enough because every caller passes 0 for lo. Comparing before the cast keeps
    // a value above the signed range from turning negative.
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) {
        auto i = v->get<std::int64_t>();
        if (i < lo || i > hi) return std::nullopt;
        return i;
    }
    return std::nullopt;
}

std::optional<db::Tool> tool_from(const json* v) {
    if (!v) return std::nullopt;
    std::string_view name;
    if (v->is_string()) {
        name = v->get_ref<const std::string&>();
    } else if (v->is_object() && v->size() == 1 && v->begin()->is_null()) {
        // A tool may also arrive as an object with one null member: {"pen": null} reads the same
        // as "pen".
        name = v->begin().key();
    } else {
        return std::nullopt;
    }
    for (auto t : {db::Tool::Pen, db::Tool::Highlighter, db::Tool::Eraser, db::Tool::Laser})
        if (tool_name(t) == name) return t;
    return std::nullopt;
}

// Only a non-negative integer counts; an integer too long for 64 bits, which the JSON reader
// holds as a whole float, is above 64 all the same.
std::uint8_t width_from(const json* v) {
    if (!v) return 1;
    // The minimum is taken in 64 bits before narrowing: 300 gives 64, while casting first would
    // give 44.
    if (v->is_number_unsigned()) return static_cast<std::uint8_t>(std::min<std::uint64_t>(v->get<std::uint64_t>(), 64));
    if (v->is_number_float()) {
        double d = v->get<double>();
        // The constant is 2^64, the first value that no longer fits; smaller floats such as 5.0
        // fall through to width 1, like texts and negative numbers.
        if (d >= 18446744073709551616.0 && std::isfinite(d) && std::floor(d) == d) return 64;
    }
    return 1;
}

constexpr std::int64_t kU16 = std::numeric_limits<std::uint16_t>::max();

// Accepts [1920, 1080] as well as {"width": 1920, "height": 1080}; with any other JSON type w and
// h stay empty and the last check refuses it.
std::optional<db::Frame> frame_from(const json* v) {
    if (!v) return std::nullopt;
    std::optional<std::int64_t> w, h;
    if (v->is_array()) {
        if (v->size() != 2) return std::nullopt;
        w = integer_in(&(*v)[0], 0, kU16);
        h = integer_in(&(*v)[1], 0, kU16);
    } else if (v->is_object()) {
        w = integer_in(field(*v, "width"), 0, kU16);
        h = integer_in(field(*v, "height"), 0, kU16);
    }
    if (!w || !h) return std::nullopt;
    return db::Frame::make(*w, *h);
}

std::optional<db::Point> point_from(const json& v) {
    // Pressure starts at 0, so leaving it out is allowed, but a bad one is not: [10, 20] has
    // pressure 0, while [10, 20, 300] makes the whole point none.
    std::optional<std::int64_t> x, y, pressure = 0;
    if (v.is_array()) {
        if (v.size() != 2 && v.size() != 3) return std::nullopt;
        x = integer_in(&v[0], 0, kU16);
        y = integer_in(&v[1], 0, kU16);
        if (v.size() == 3) pressure = integer_in(&v[2], 0, 255);
    } else if (v.is_object()) {
        x = integer_in(field(v, "x"), 0, kU16);
        y = integer_in(field(v, "y"), 0, kU16);
        if (const json* p = field(v, "pressure")) pressure = integer_in(p, 0, 255);
    }
    if (!x || !y || !pressure) return std::nullopt;
    return db::Point::make(*x, *y, *pressure);
}

}  // namespace

std::string_view tool_name(db::Tool tool) {
    switch (tool) {
        case db::Tool::Pen: return "pen";
        case db::Tool::Highlighter: return "highlighter";
        case db::Tool::Eraser: return "eraser";
        case db::Tool::Laser: return "laser";
    }
    return "pen";
}

std::string_view background_name(db::Background background) {
    return background == db::Background::White ? "white" : "black";
}

std::optional<db::Background> background_from(std::string_view text) {
    std::string lower(text);
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "black") return db::Background::Black;
    if (lower == "white") return db::Background::White;
    return std::nullopt;
}

std::string board_state_text(const db::BoardSnapshot& s) {
    std::string out;
    {
        // The inner block ends before the return so that the closing brace is in the text by then;
        // otherwise the returned string could lack it.
        ObjectText o(out);
        put_text(o.key("background"), background_name(s.background));
        if (s.holder) {
            ObjectText holder(o.key("holder"));
            put_text(holder.key("deviceId"), s.holder->device_id);
            put_text(holder.key("name"), s.holder->name);
        } else {
            o.key("holder") += "null";
        }
        o.key("holderOnline") += s.holder_online ? "true" : "false";
        o.key("onAir") += s.on_air ? "true" : "false";
        put_uint(o.key("revision"), s.revision);
        put_uint(o.key("side"), s.side);
        auto& strokes = o.key("strokes");
        strokes += '[';
        for (std::size_t i = 0; i < s.strokes.size(); ++i) {
            if (i) strokes += ',';
            put_stroke(strokes, s.strokes[i]);
        }
        strokes += ']';
    }
    return out;
}

std::string board_state_message(const db::BoardSnapshot& snapshot) {
    return "{\"state\":" + board_state_text(snapshot) + ",\"type\":\"BOARD_STATE\"}";
}

std::string board_draw_message(const db::StrokeChunk& c) {
    std::string out;
    {
        ObjectText o(out);
        put_text(o.key("color"), c.style.color.to_hex());
        o.key("ephemeral") += c.ephemeral ? "true" : "false";
        put_frame(o.key("frame"), c.frame);
        put_text(o.key("originId"), c.origin.value_or(""));
        put_points(o.key("points"), c.points);
        put_uint(o.key("side"), c.side);
        put_text(o.key("strokeId"), c.id);
        put_text(o.key("tool"), tool_name(c.style.tool));
        put_text(o.key("type"), "BOARD_DRAW");
        put_uint(o.key("width"), c.style.width);
    }
    return out;
}

BoardDrawRead read_board_draw(const json& message) {
    BoardDrawRead read;
    if (!message.is_object()) return read;
    // Read before the other fields are checked, so a refused message still carries its opId back
    // to the caller.
    read.op_id = text_of(message, "opId");
    auto stroke_id = text_of(message, "strokeId");
    if (!stroke_id || stroke_id->size() > kMaxBoardIdBytes) return read;
    auto tool = tool_from(field(message, "tool"));
    if (!tool) return read;
    auto color_text = text_of(message, "color");
    auto color = color_text ? db::Color::from_hex(*color_text) : std::nullopt;
    if (!color) return read;
    auto side = integer_in(field(message, "side"), 0, 1);
    if (!side) return read;
    auto frame = frame_from(field(message, "frame"));
    if (!frame) return read;
    const json* points = field(message, "points");
    if (!points || !points->is_array() || points->size() > kMaxDrawPoints) return read;
    BoardDraw draw;
    draw.points.reserve(points->size());
    for (const auto& p : *points) {
        auto point = point_from(p);
        // One bad point refuses the whole message; no partial stroke is handed on.
        if (!point) return read;
        draw.points.push_back(*point);
    }
    // A missing, empty or non-text originId leaves the origin none, but one that is too long
    // refuses the message.
    if (auto origin = text_of(message, "originId"); origin && !origin->empty()) {
        if (origin->size() > kMaxBoardIdBytes) return read;
        draw.origin = std::move(origin);
    }
    draw.stroke_id = std::move(*stroke_id);
    draw.style = db::StrokeStyle::make(*tool, *color, width_from(field(message, "width")));
    draw.frame = *frame;
    draw.side = static_cast<std::uint8_t>(*side);
    // Set last, so read.draw has a value only when every check above has passed.
    read.draw = std::move(draw);
    return read;
}

BoardCommandRead read_board_command(const json& message) {
    BoardCommandRead read;
    if (!message.is_object()) return read;
    read.command = text_of(message, "command").value_or("");
    read.msg_id = text_of(message, "msgId");
    const std::string& c = read.command;
    // Command names are matched with case, unlike the background text: "take" leaves kind empty,
    // and command still holds it as sent.
    if (c == "TAKE") read.kind = BoardCommandKind::Take;
    else if (c == "FLIP") read.kind = BoardCommandKind::Flip;
    else if (c == "UNDO") read.kind = BoardCommandKind::Undo;
    else if (c == "CLEAR") read.kind = BoardCommandKind::Clear;
    else if (c == "ON_AIR") read.kind = BoardCommandKind::OnAir;
    else if (c == "RELEASE") read.kind = BoardCommandKind::Release;
    else if (c == "SET_BACKGROUND") {
        auto text = text_of(message, "background");
        if (auto bg = text ? background_from(*text) : std::nullopt) {
            read.kind = BoardCommandKind::SetBackground;
            read.background = *bg;
        }
    }
    return read;
}

}  // namespace orvane::host::dto
