/*
 * Carries a client's board message to the board service and turns failures into refusals on that
 * client's queue. The message is first read into a typed form, and one that does not fit is
 * refused before the board is touched. After that, an error returned by the board is passed on
 * with its own code and text, while an exception is logged and answered with a general text.
 * Success puts nothing on the queue from here.
 */
#include "host/realtime/board_messages.hpp"

#include <spdlog/spdlog.h>

#include "domain/access/log_text.hpp"
#include "host/dto/board_wire.hpp"
#include "host/realtime/live_messages.hpp"
#include "infrastructure/logging/tracing.hpp"

namespace orvane::host::realtime {

namespace {

using app::board::BoardError;
using dto::BoardCommandKind;

// A client's command text in the log: escaped, and cut so a long one cannot flood the log.
constexpr std::size_t kLoggedCommandBytes = 64;

std::shared_ptr<spdlog::logger> board_log() { return infra::logging::logger("orvane_server::ws::board"); }

// The cut steps back over UTF-8 continuation bytes. One ASCII letter followed by 40 two-byte
// letters is 81 bytes; byte 64 is the second half of a letter, so the cut moves to 63 and keeps 31
// whole ones. Escaping comes after the cut, so the result can be longer than the limit.
std::string loggable(const std::string& text) {
    if (text.size() <= kLoggedCommandBytes) return domain::access::escape_for_log(text);
    std::size_t cut = kLoggedCommandBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
    return domain::access::escape_for_log(std::string_view(text).substr(0, cut)) + "…";
}

void handle_draw(app::board::BoardService& board, const nlohmann::json& message, OutgoingQueue& queue,
                 const std::string& device_id) {
    auto read = dto::read_board_draw(message);
    if (!read.draw) {
        refuse(queue, "invalid_command", "The draw frame does not match the contract", "BOARD_DRAW", read.op_id);
        return;
    }
    // A reference into the read result: the points are moved out of it, while op_id stays usable
    // for the refusals below.
    auto& d = *read.draw;
    try {
        auto done = board.draw(device_id, d.side, d.stroke_id, d.style, d.frame, std::move(d.points), d.origin);
        // A frame the board turns down is answered but not logged here, unlike a command.
        if (!done) refuse(queue, done.error().code(), done.error().message(), "BOARD_DRAW", read.op_id);
    } catch (const std::exception& e) {
        board_log()->warn("доска: command_failed — {} (устройство {}, рисование)", e.what(),
                          domain::access::escape_for_log(device_id));
        refuse(queue, "command_failed", "The command failed on the server", "BOARD_DRAW", read.op_id);
    }
}

// The kind must be set, which handle_command checks first. Take passes the device's id and name;
// flip, undo and clear pass the id alone, and the others name no device.
app::Expected<app::board::BoardSnapshot, BoardError> run_command(app::board::BoardService& board,
                                                                 const dto::BoardCommandRead& read,
                                                                 const std::string& device_id,
                                                                 const std::string& device_name) {
    switch (*read.kind) {
        case BoardCommandKind::Take: return board.take({device_id, device_name});
        case BoardCommandKind::Flip: return board.flip(device_id);
        case BoardCommandKind::Undo: return board.undo(device_id);
        case BoardCommandKind::Clear: return board.clear(device_id);
        case BoardCommandKind::OnAir: return board.go_on_air();
        case BoardCommandKind::Release: return board.release();
        case BoardCommandKind::SetBackground: return board.set_background(read.background);
    }
    // Reached just for a value outside the cases above, so that the function still returns a
    // result.
    return board.snapshot();
}

void handle_command(app::board::BoardService& board, const nlohmann::json& message, OutgoingQueue& queue,
                    const std::string& device_id, const std::string& device_name) {
    auto read = dto::read_board_command(message);
    const auto device = domain::access::escape_for_log(device_id);
    if (!read.kind) {
        board_log()->warn("доска: invalid_command — команда \"{}\" не разобралась (устройство {})",
                          loggable(read.command), device);
        refuse(queue, "invalid_command", "The command body does not match the contract", read.command, read.msg_id);
        return;
    }
    try {
        auto result = run_command(board, read, device_id, device_name);
        if (!result) {
            const auto& error = result.error();
            board_log()->warn("доска: {} — {} (устройство {}, команда {})", error.code(),
                              domain::access::escape_for_log(error.message()), device, read.command);
            refuse(queue, error.code(), error.message(), read.command, read.msg_id);
        }
    } catch (const std::exception& e) {
        // The exception's own text goes to the log; the client gets a fixed one.
        board_log()->warn("доска: command_failed — {} (устройство {}, команда {})", e.what(), device, read.command);
        refuse(queue, "command_failed", "The command failed on the server", read.command, read.msg_id);
    }
}

}  // namespace

void handle_board_message(app::board::BoardService& board, const nlohmann::json& message, OutgoingQueue& queue,
                          const std::string& device_id, const std::string& device_name) {
    // For a message that is no object, find returns the end, so it goes to the command reader, as
    // does a type other than BOARD_DRAW.
    auto type = message.find("type");
    if (type != message.end() && type->is_string() && type->get_ref<const std::string&>() == "BOARD_DRAW")
        handle_draw(board, message, queue, device_id);
    else
        handle_command(board, message, queue, device_id, device_name);
}

}  // namespace orvane::host::realtime
