#include "host/realtime/ws_event_publisher.hpp"

#include "host/dto/live_state.hpp"
#include "host/dto/plan_wire.hpp"

namespace orvane::host::realtime {

using nlohmann::json;

std::optional<json> ws_message(const app::DomainEvent& event) {
    if (const auto* live = std::get_if<app::LiveUpdated>(&event)) return dto::state_update_message(live->snapshot);
    if (const auto* p = std::get_if<app::PlansUpdated>(&event)) return dto::plan_updated_message(p->plans, p->active_plan_id);
    if (const auto* m = std::get_if<app::MonitorUpdated>(&event)) {
        json msg = {{"type", "MONITOR_UPDATED"}, {"deviceId", m->device_id}, {"deviceName", nullptr},
                    {"monitorType", nullptr}};
        if (m->device_name) msg["deviceName"] = *m->device_name;
        if (m->monitor_type) msg["monitorType"] = std::string(domain::access::wire_text(*m->monitor_type));
        return msg;
    }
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
