#include "host/realtime/ws_event_publisher.hpp"

#include "host/dto/live_state.hpp"

namespace orvane::host::realtime {

using nlohmann::json;

std::optional<json> ws_message(const app::DomainEvent& event) {
    if (const auto* live = std::get_if<app::LiveUpdated>(&event)) return dto::state_update_message(live->snapshot);
    return std::nullopt;
}

void WsEventPublisher::publish(const app::DomainEvent& event) {
    auto message = ws_message(event);
    if (!message) return;
    auto text = message->dump(-1, ' ', false, json::error_handler_t::replace);
    auto& channel = std::holds_alternative<app::BoardChanged>(event) ? board_ : events_;
    channel->send(std::move(text));
}

}  // namespace orvane::host::realtime
