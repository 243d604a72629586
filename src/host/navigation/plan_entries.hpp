#pragma once
// The active plan as the flat list of slides that stepping walks through, each with its key.
#include <vector>

#include "application/broadcast/ports.hpp"
#include "domain/liturgy/plan_book.hpp"

namespace orvane::host::navigation {

// In item order: an item's slides keyed "{item id}::{index}"; an item with no slides but a
// single slide gives that slide, keyed by its "planItemId" text when it has one, else by the
// item's id; an item with neither gives nothing.
std::vector<app::broadcast::PlanSlide> plan_entries(const domain::liturgy::ServicePlan& plan);

}  // namespace orvane::host::navigation
