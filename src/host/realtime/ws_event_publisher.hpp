#pragma once
// The one EventPublisher: each domain event becomes one WebSocket message text, sent on the
// board channel for drawing-board events and on the events channel for all others.
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "application/shared/domain_event.hpp"
#include "host/realtime/broadcast_channel.hpp"

namespace orvane::host::realtime {

// The message object for one event, keys sorted at every level; none for a case whose feature
// sends nothing yet.
std::optional<nlohmann::json> ws_message(const app::DomainEvent& event);

class WsEventPublisher final : public app::EventPublisher {
public:
    WsEventPublisher(std::shared_ptr<BroadcastChannel> events, std::shared_ptr<BroadcastChannel> board)
        : events_(std::move(events)), board_(std::move(board)) {}
    void publish(const app::DomainEvent& event) override;

private:
    std::shared_ptr<BroadcastChannel> events_;
    std::shared_ptr<BroadcastChannel> board_;
};

}  // namespace orvane::host::realtime
