/*
 * Fetches the active plan on each request and lets navigation::plan_entries turn it into slides.
 */
#include "host/adapters/liturgy_plan_slides.hpp"

#include "host/navigation/plan_entries.hpp"

namespace orvane::host::adapters {

std::vector<app::broadcast::PlanSlide> LiturgyPlanSlides::active_slides() {
    auto plan = plans_->active_plan();
    if (!plan) return {};
    return navigation::plan_entries(*plan);
}

}  // namespace orvane::host::adapters
