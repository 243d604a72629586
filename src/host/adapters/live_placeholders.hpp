#pragma once
// Stand-ins for the live service's neighbours that are not built yet: no active plan to step
// through, and a drawing board that is never on air.
#include "application/broadcast/ports.hpp"

namespace orvane::host::adapters {

// Until plans are wired in: there is no active plan, so stepping finds no slides.
class NoPlanSlides final : public app::broadcast::PlanSlides {
public:
    std::vector<app::broadcast::PlanSlide> active_slides() override { return {}; }
};

// Until the drawing board lands: it is never on air, so live control is never refused.
class BoardOffAir final : public app::broadcast::BoardGate {
public:
    bool is_on_air() const override { return false; }
};

}  // namespace orvane::host::adapters
