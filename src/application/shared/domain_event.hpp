#pragma once
// Every change that connected screens must see, as one of five cases.
#include <variant>

#include "domain/broadcast/live_session.hpp"

namespace orvane::app {

// Each feature fills its case when it lands; until then the case carries nothing.
struct MonitorUpdated {};
struct PlansUpdated {};
// The live session with its next slide, after a change (STATE_UPDATE).
struct LiveUpdated {
    domain::broadcast::LiveSnapshot snapshot;
};
struct PlayerChanged {};
struct BoardChanged {};

using DomainEvent = std::variant<MonitorUpdated, PlansUpdated, LiveUpdated, PlayerChanged, BoardChanged>;

class EventPublisher {
public:
    virtual ~EventPublisher() = default;
    virtual void publish(const DomainEvent& event) = 0;
};

}  // namespace orvane::app
