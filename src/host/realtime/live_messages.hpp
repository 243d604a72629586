#pragma once
// What the WebSocket hub does with the live messages of a socket: COMMAND and STATE_UPDATE,
// the display rule, and the ERROR replies.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "application/broadcast/broadcast_service.hpp"
#include "application/broadcast/ports.hpp"
#include "domain/broadcast/live_command.hpp"
#include "host/realtime/outgoing_queue.hpp"

namespace orvane::host::realtime {

using Json = nlohmann::json;

// A display may send only keep-alives and the two stepping commands.
bool display_may_send(std::string_view kind, const Json& message);

// Queues {"command","error","message","msgId"?,"type":"ERROR"}; dropped when there is no room.
void refuse(OutgoingQueue& queue, std::string_view code, std::string_view message, std::string_view command,
            const std::optional<std::string>& msg_id);
// Queues {"error","message","type":"ERROR"} (the display and pitch refusals).
void refuse_plain(OutgoingQueue& queue, std::string_view code, std::string_view message);

std::string describe(const domain::broadcast::LiveCommand& command);

struct LiveDispatch {
    std::shared_ptr<app::broadcast::BroadcastService> live;
    std::shared_ptr<const app::broadcast::BoardGate> board;
};

void handle_live_command(const LiveDispatch& dispatch, const Json& message, OutgoingQueue& queue,
                         const std::string& log_label);
void handle_state_update(const LiveDispatch& dispatch, const Json& message);

}  // namespace orvane::host::realtime
