/*
 * Turns a domain event into JSON and sends it to one of two broadcast channels. publish takes
 * board changes and live updates first, each through its own text builder, and passes the rest to
 * ws_message, which tests the event cases in turn and gives an object or nothing. Board messages
 * come from the same text builder on both paths: ws_message parses that text back for callers that
 * want an object.
 */
#include "host/realtime/ws_event_publisher.hpp"

#include "host/dto/board_wire.hpp"
#include "host/dto/live_state.hpp"
#include "host/dto/media.hpp"
#include "host/dto/plan_wire.hpp"

namespace orvane::host::realtime {

using nlohmann::json;

namespace {
// Board texts are written directly rather than through a JSON tree: a whole side is large.
std::string board_text(const app::BoardChanged& board) {
    if (const auto* state = std::get_if<domain::board::BoardSnapshot>(&board.change))
        return dto::board_state_message(*state);
    // std::get throws when the change holds another alternative, so a new kind of board change
    // needs its own branch here.
    return dto::board_draw_message(std::get<domain::board::StrokeChunk>(board.change));
}
}  // namespace

std::optional<json> ws_message(const app::DomainEvent& event) {
    if (const auto* live = std::get_if<app::LiveUpdated>(&event)) return dto::state_update_message(live->snapshot);
    if (const auto* p = std::get_if<app::PlansUpdated>(&event)) return dto::plan_updated_message(p->plans, p->active_plan_id);
    if (const auto* player = std::get_if<app::PlayerChanged>(&event)) {
        if (const auto* job = std::get_if<domain::media::RenderJob>(&player->change))
            return dto::player_render_state_message(*job);
        return dto::player_state_message(std::get<domain::media::PlaybackState>(player->change));
    }
    if (const auto* m = std::get_if<app::MonitorUpdated>(&event)) {
        // Both optional fields start as null, so their keys are present even when the event has no
        // value for them.
        json msg = {{"type", "MONITOR_UPDATED"}, {"deviceId", m->device_id}, {"deviceName", nullptr},
                    {"monitorType", nullptr}};
        if (m->device_name) msg["deviceName"] = *m->device_name;
        if (m->monitor_type) msg["monitorType"] = std::string(domain::access::wire_text(*m->monitor_type));
        return msg;
    }
    if (const auto* board = std::get_if<app::BoardChanged>(&event)) return json::parse(board_text(*board));
    return std::nullopt;
}

void WsEventPublisher::publish(const app::DomainEvent& event) {
    if (const auto* board = std::get_if<app::BoardChanged>(&event)) {
        board_->send(board_text(*board));
        return;
    }
    if (const auto* live = std::get_if<app::LiveUpdated>(&event)) {
        events_->send(dto::state_update_text(*live_texts_->state_text(live->snapshot)));
        return;
    }
    auto message = ws_message(event);
    if (!message) return;
    // Compact output. Invalid UTF-8 is replaced by U+FFFD, where the default handler would throw
    // and the event would not be sent.
    auto text = message->dump(-1, ' ', false, json::error_handler_t::replace);
    events_->send(std::move(text));
}

}  // namespace orvane::host::realtime
