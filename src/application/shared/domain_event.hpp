#pragma once
// Every change that connected screens must see, as one of five cases.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "domain/access/monitor.hpp"
#include "domain/board/board.hpp"
#include "domain/broadcast/live_session.hpp"
#include "domain/liturgy/plan_book.hpp"
#include "domain/media/playback.hpp"
#include "domain/media/render.hpp"

namespace orvane::app {

// Each feature fills its case when it lands; until then the case carries nothing.
struct MonitorUpdated {
    std::string device_id;
    std::optional<std::string> device_name;
    std::optional<domain::access::MonitorType> monitor_type;
};
// The whole plan list in book order and the active plan id, after a change (PLAN_UPDATED).
struct PlansUpdated {
    std::vector<domain::liturgy::ServicePlan> plans;
    std::optional<std::string> active_plan_id;
};
// The live session with its next slide, after a change (STATE_UPDATE).
struct LiveUpdated {
    domain::broadcast::LiveSnapshot snapshot;
};
// A player change: the playback state (PLAYER_STATE) or one render job (PLAYER_RENDER_STATE).
struct PlayerChanged {
    std::variant<domain::media::PlaybackState, domain::media::RenderJob> change;
};
// A drawing-board change: the whole board state (BOARD_STATE) or one drawn chunk (BOARD_DRAW).
struct BoardChanged {
    std::variant<domain::board::BoardSnapshot, domain::board::StrokeChunk> change;
};

using DomainEvent = std::variant<MonitorUpdated, PlansUpdated, LiveUpdated, PlayerChanged, BoardChanged>;

class EventPublisher {
public:
    virtual ~EventPublisher() = default;
    virtual void publish(const DomainEvent& event) = 0;
};

}  // namespace orvane::app
