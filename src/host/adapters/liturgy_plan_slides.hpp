#pragma once
// The live service's view of the plans: the active plan's slides, read fresh at each call.
#include <memory>

#include "application/broadcast/ports.hpp"
#include "application/liturgy/liturgy_service.hpp"

namespace orvane::host::adapters {

class LiturgyPlanSlides final : public app::broadcast::PlanSlides {
public:
    explicit LiturgyPlanSlides(std::shared_ptr<const app::liturgy::LiturgyService> plans) : plans_(std::move(plans)) {}
    // Empty when there is no active plan.
    std::vector<app::broadcast::PlanSlide> active_slides() override;

private:
    std::shared_ptr<const app::liturgy::LiturgyService> plans_;
};

}  // namespace orvane::host::adapters
