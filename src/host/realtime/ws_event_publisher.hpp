#pragma once
// The one EventPublisher: each domain event becomes one WebSocket message text, sent on the
// board channel for drawing-board events and on the events channel for all others.
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "application/shared/domain_event.hpp"
#include "host/dto/live_state.hpp"
#include "host/realtime/broadcast_channel.hpp"

namespace orvane::host::realtime {

// The message object for one event, keys sorted at every level; none for a case whose feature
// sends nothing yet.
std::optional<nlohmann::json> ws_message(const app::DomainEvent& event);

class WsEventPublisher final : public app::EventPublisher {
public:
    // `live_texts` is shared with whatever else answers with the live state of a change.
    WsEventPublisher(std::shared_ptr<BroadcastChannel> events, std::shared_ptr<BroadcastChannel> board,
                     std::shared_ptr<dto::LiveStateTexts> live_texts = nullptr)
        : events_(std::move(events)),
          board_(std::move(board)),
          live_texts_(live_texts ? std::move(live_texts) : std::make_shared<dto::LiveStateTexts>()) {}
    void publish(const app::DomainEvent& event) override;

private:
    std::shared_ptr<BroadcastChannel> events_;
    std::shared_ptr<BroadcastChannel> board_;
    std::shared_ptr<dto::LiveStateTexts> live_texts_;
};

}  // namespace orvane::host::realtime
