#pragma once
#include <vector>

#include "application/shared/domain_event.hpp"

namespace orvane::app {

// The result of a changing call of the plans and live services: the value and the events the
// service has already published for it.
template <typename T>
struct Outcome {
    T value;
    std::vector<DomainEvent> events;
};

}  // namespace orvane::app
