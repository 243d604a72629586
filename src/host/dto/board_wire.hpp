#pragma once
// The drawing board on the wire: BOARD_STATE and BOARD_DRAW texts for every screen (keys in
// ascending order at every level), and the readers of the BOARD_DRAW and BOARD_COMMAND messages
// a client sends. The readers are pure: they only look at the parsed message.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/board/board.hpp"

namespace orvane::host::dto {

// Bounds on what one client message may carry to every screen.
// A stroke id or an origin longer than this is refused: each is repeated in every chunk sent to
// every screen, and a stroke id is also kept with its stroke.
inline constexpr std::size_t kMaxBoardIdBytes = 128;
// Points in one BOARD_DRAW; a 16 MiB frame could otherwise carry a million of them to every screen.
inline constexpr std::size_t kMaxDrawPoints = 50'000;

// The "state" object of BOARD_STATE, as compact text.
std::string board_state_text(const domain::board::BoardSnapshot& snapshot);
// {"state": ..., "type": "BOARD_STATE"} as compact text.
std::string board_state_message(const domain::board::BoardSnapshot& snapshot);
// The chunk's keys with "type": "BOARD_DRAW" beside them, as compact text.
std::string board_draw_message(const domain::board::StrokeChunk& chunk);

std::string_view tool_name(domain::board::Tool tool);
std::string_view background_name(domain::board::Background background);
// ASCII case ignored; none for an empty or unknown text.
std::optional<domain::board::Background> background_from(std::string_view text);

// A BOARD_DRAW that keeps every rule, its values clamped.
struct BoardDraw {
    std::string stroke_id;
    domain::board::StrokeStyle style;
    domain::board::Frame frame;
    std::uint8_t side = 0;
    std::vector<domain::board::Point> points;
    std::optional<std::string> origin;  // a non-empty text; none means the sender
};
struct BoardDrawRead {
    std::optional<std::string> op_id;  // only a text counts
    std::optional<BoardDraw> draw;     // none: the message breaks a rule
};
BoardDrawRead read_board_draw(const nlohmann::json& message);

enum class BoardCommandKind { Take, Flip, Undo, Clear, OnAir, Release, SetBackground };
struct BoardCommandRead {
    std::string command;                // as sent; the empty text when not a text
    std::optional<std::string> msg_id;  // only a text counts
    std::optional<BoardCommandKind> kind;  // none: unknown, or SET_BACKGROUND without a valid background
    domain::board::Background background = domain::board::Background::Black;
};
BoardCommandRead read_board_command(const nlohmann::json& message);

}  // namespace orvane::host::dto
