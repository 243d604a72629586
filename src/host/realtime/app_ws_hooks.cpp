/*
 * Turns the life of a WebSocket connection into calls on the access, registry, live, board, player
 * and recording services. connect enters the socket in the client registry under a fresh id, and
 * disconnect uses that id to take it out again; at both ends the board is told whether the device
 * is present. In between, a client's text reaches a service after it has been parsed and, for
 * displays, checked against what they may send.
 */
#include "host/realtime/app_ws_hooks.hpp"

#include "domain/access/log_text.hpp"
#include "host/dto/board_wire.hpp"
#include "host/dto/live_state.hpp"
#include "host/realtime/board_messages.hpp"
#include "infrastructure/json/json_text.hpp"
#include "infrastructure/shared/uuid_generator.hpp"

namespace orvane::host::realtime {

namespace {
// Bytes that are not valid UTF-8 become replacement characters; the default handler would throw on
// a device name holding them.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string role_label(const std::string& role) {
    if (role == "admin") return "Admin";
    if (role == "display") return "Display";
    return "Operator";
}
}  // namespace

WsConnection AppWsHooks::connect(const WsAdmission& admission, std::vector<std::string>& first_messages) {
    WsConnection c;
    c.device_id = admission.device_id;
    c.device_name = admission.device_name;
    c.role = admission.role;
    c.ip = admission.ip;
    const bool display = c.role == "display";
    if (display) {
        // Set before the lookup, so that the registry and the first message have a type even when
        // nothing is stored or the lookup throws.
        c.monitor_type = admission.monitor_type.value_or("general");
        try {
            if (auto stored = deps_.access->monitor_assignment(c.device_id)) {
                if (stored->name) c.device_name = *stored->name;
                if (stored->monitor_type) c.monitor_type = std::string(domain::access::wire_text(*stored->monitor_type));
            }
        } catch (const std::exception&) {
            // Without the stored assignment the socket goes on as it asked.
        }
    }
    c.connection_id = "conn-" + infra::random_uuid();
    // Names come from clients: control characters never reach the log as they are.
    c.log_label = domain::access::escape_for_log(c.device_name) + " [" + domain::access::escape_for_log(c.device_id) +
                  "] [" + role_label(c.role) + "]";
    // Registered after the stored assignment is applied, so the registry holds the final name and
    // type rather than those the client asked with.
    deps_.clients->register_client(
        {c.connection_id, c.device_id, c.role, c.device_name, c.ip, deps_.clock->now_ms(), "authorized", c.monitor_type});
    if (display) {
        first_messages.push_back(dump(Json{{"type", "MONITOR_UPDATED"},
                                           {"clientId", c.connection_id},
                                           {"deviceId", c.device_id},
                                           {"deviceName", c.device_name},
                                           {"monitorType", *c.monitor_type}}));
    }
    // The holder's device is back: the board tells every screen itself.
    if (deps_.board) deps_.board->set_holder_connected(c.device_id, true);
    return c;
}

// The text cache is dereferenced without a check because the constructor creates one when none was
// given.
std::string AppWsHooks::greeting_state() {
    return dto::state_update_text(*deps_.live_texts->state_text(deps_.live.live->client_snapshot()));
}

std::string AppWsHooks::fresh_state() {
    return dto::state_update_text(*deps_.live_texts->state_text(deps_.live.live->snapshot()));
}

std::string AppWsHooks::board_state() {
    return deps_.board ? dto::board_state_message(deps_.board->snapshot()) : std::string{};
}

// The connection's queue must be set by now: replies go through it, and connect does not fill it
// in.
void AppWsHooks::message(const WsConnection& connection, const std::string& text) {
    // Text that is not JSON, or nested too deep, is dropped without a reply.
    auto parsed = infra::json::parse(text, infra::json::DuplicateKeys::LastWins, infra::json::kMaxJsonDepth);
    if (!parsed) return;
    const Json& message = *parsed;
    // Stays empty when the message is no object or its type is missing or not a string; no branch
    // of the dispatch matches then.
    std::string kind;
    if (message.is_object())
        if (auto it = message.find("type"); it != message.end() && it->is_string()) kind = it->get<std::string>();
    // Comes before the dispatch, so a refused message reaches no service.
    if (connection.role == "display" && !display_may_send(kind, message)) {
        refuse_plain(*connection.queue, "forbidden_role", "Displays cannot issue control commands");
        return;
    }
    if (kind == "COMMAND") {
        handle_live_command(deps_.live, message, *connection.queue, connection.log_label);
    } else if (kind == "STATE_UPDATE") {
        handle_state_update(deps_.live, message);
    } else if (kind == "BOARD_DRAW" || kind == "BOARD_COMMAND") {
        if (deps_.board)
            handle_board_message(*deps_.board, message, *connection.queue, connection.device_id,
                                 connection.device_name);
    } else if (kind == "PLAYER_COMMAND") {
        if (deps_.player.media) handle_player_command(deps_.player, message, *connection.queue);
    } else if (kind == "RECORDING_COMMAND") {
        if (deps_.recording.recording) handle_recording_command(deps_.recording, message);
    }
    // Keep-alives and kinds without a handler get no answer.
}

void AppWsHooks::disconnect(const WsConnection& connection) {
    deps_.clients->remove(connection.connection_id);
    if (!deps_.board) return;
    // The holder stays online while any socket of its device is open.
    bool still_online = false;
    // The closing socket has already left the registry and does not count itself: with two sockets
    // of one device, closing the first gives true and closing the second gives false.
    for (const auto& other : deps_.clients->list()) still_online = still_online || other.device_id == connection.device_id;
    deps_.board->set_holder_connected(connection.device_id, still_online);
}

}  // namespace orvane::host::realtime
