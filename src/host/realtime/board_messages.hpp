#pragma once
// What the WebSocket hub does with a socket's BOARD_DRAW and BOARD_COMMAND: read the message,
// run the board operation and answer a failure with one ERROR to that socket alone. Success has
// no reply of its own: the change reaches every screen on the board channel.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "application/board/board_service.hpp"
#include "host/realtime/outgoing_queue.hpp"

namespace orvane::host::realtime {

// Runs on the blocking pool, as every hook of the hub does; a service call that throws is
// answered "command_failed".
void handle_board_message(app::board::BoardService& board, const nlohmann::json& message, OutgoingQueue& queue,
                          const std::string& device_id, const std::string& device_name);

}  // namespace orvane::host::realtime
