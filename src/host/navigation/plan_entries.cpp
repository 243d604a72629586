/*
 * Flattens a plan's items into keyed slides; `step` compares these keys with an anchor's
 * "planItemId" to find the place in the plan.
 */
#include "host/navigation/plan_entries.hpp"

#include "host/dto/slide_content.hpp"

namespace orvane::host::navigation {

std::vector<app::broadcast::PlanSlide> plan_entries(const domain::liturgy::ServicePlan& plan) {
    std::vector<app::broadcast::PlanSlide> out;
    for (const auto& item : plan.items) {
        if (!item.slides.empty()) {
            for (std::size_t i = 0; i < item.slides.size(); ++i)
                out.push_back({item.id + "::" + std::to_string(i), item.slides[i]});
        } else if (item.slide) {
            auto content = dto::SlideContent::from(*item.slide);
            auto own = content.extra.find("planItemId");
            // A "planItemId" that is there but is not text, such as a number, counts as absent and
            // the item's id is used.
            bool keyed = own != content.extra.end() && own->second.is_string();
            out.push_back({keyed ? own->second.get<std::string>() : item.id, *item.slide});
        }
    }
    return out;
}

}  // namespace orvane::host::navigation
