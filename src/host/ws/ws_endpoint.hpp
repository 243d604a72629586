#pragma once
// The WebSocket transport behind /ws: takes over upgraded connections, writes the first
// messages, runs the writer, the event and board forwarders and the kick listener per connection, reads
// frames one at a time and hands them to the feature hooks on the blocking pool.
#include <memory>

#include "host/net/runtime.hpp"
#include "host/realtime/broadcast_channel.hpp"
#include "host/realtime/ws_hooks.hpp"

namespace orvane::host::net {
class UpgradeAcceptor;
}

namespace orvane::host::ws {

struct WsEndpointConfig {
    std::shared_ptr<realtime::WsHooks> hooks;
    std::shared_ptr<realtime::BroadcastChannel> events;
    std::shared_ptr<realtime::BroadcastChannel> board_events;
    std::shared_ptr<realtime::BroadcastChannel> kicks;
};

std::shared_ptr<net::UpgradeAcceptor> make_ws_endpoint(net::Runtime& runtime, WsEndpointConfig config);

}  // namespace orvane::host::ws
