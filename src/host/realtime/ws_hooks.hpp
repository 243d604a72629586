#pragma once
// What the WebSocket transport asks of the features, with no network types: the transport owns
// sockets, queues and tasks; these hooks run on the blocking pool and speak JSON texts.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/http/http_types.hpp"
#include "host/realtime/broadcast_channel.hpp"
#include "host/realtime/outgoing_queue.hpp"

namespace orvane::host::realtime {

// One connection as the features see it, from registration to clean-up.
struct WsConnection {
    std::string connection_id;
    std::string device_id;
    std::string device_name;
    std::string role;  // "admin", "operator" or "display"
    std::optional<std::string> monitor_type;
    std::string ip;
    std::string log_label;
    std::shared_ptr<OutgoingQueue> queue;  // for replies; try-put only
};

// Decided by the /ws route before the upgrade: who the socket is, or a refusal (4401).
struct WsAdmission : http::UpgradeToken {
    bool accepted = false;
    std::string device_id;
    std::string device_name;
    std::string role;
    std::optional<std::string> monitor_type;
    std::string ip;
};

class WsHooks {
public:
    virtual ~WsHooks() = default;
    // Registers the connection and returns it with the messages to write before anything else
    // (a display's MONITOR_UPDATED).
    virtual WsConnection connect(const WsAdmission& admission, std::vector<std::string>& first_messages) = 0;
    // The STATE_UPDATE a new socket is greeted with (after it subscribed to the events channel).
    virtual std::string greeting_state() = 0;
    // A fresh STATE_UPDATE for a socket that missed events.
    virtual std::string fresh_state() = 0;
    // The BOARD_STATE a new socket is greeted with (after it subscribed to the board channel),
    // also sent to a socket that missed board texts.
    virtual std::string board_state() = 0;
    // One text frame from the client; replies go to the connection's queue.
    virtual void message(const WsConnection& connection, const std::string& text) = 0;
    virtual void disconnect(const WsConnection& connection) = 0;
};

}  // namespace orvane::host::realtime
