/*
 * Keeps an ordered list of plans and the id of the active one in step. Each changing rule makes
 * its checks before it touches the book and returns the error at once, which is what leaves a
 * failed call without effect. Plans are taken by value and moved into the list, so an id needed
 * for the active field is copied out before the move.
 */
#include "domain/liturgy/plan_book.hpp"

#include <algorithm>
#include <unordered_set>

#include "domain/shared/text.hpp"

namespace orvane::domain::liturgy {

namespace {

auto find_plan(std::vector<ServicePlan>& plans, const std::string& id) {
    return std::find_if(plans.begin(), plans.end(), [&](const ServicePlan& p) { return p.id == id; });
}

bool has_plan(const std::vector<ServicePlan>& plans, const std::string& id) {
    return std::any_of(plans.begin(), plans.end(), [&](const ServicePlan& p) { return p.id == id; });
}

// The wanted id when a plan has it, else the first plan's id, else none.
std::optional<std::string> choose_active(const std::vector<ServicePlan>& plans,
                                         const std::optional<std::string>& wanted) {
    if (wanted && has_plan(plans, *wanted)) return wanted;
    if (!plans.empty()) return plans.front().id;
    return std::nullopt;
}

}  // namespace

RuleResult PlanBook::create(ServicePlan plan) {
    if (is_blank(plan.title)) return PlanBookError::InvalidStructure;
    if (has_plan(plans, plan.id)) return PlanBookError::AlreadyExists;
    // This must precede the move below, which may leave the plan's id empty.
    if (!active_id) active_id = plan.id;
    plans.push_back(std::move(plan));
    return std::nullopt;
}

RuleResult PlanBook::update(const std::string& id, ServicePlan plan) {
    if (is_blank(plan.title)) return PlanBookError::InvalidStructure;
    auto it = find_plan(plans, id);
    if (it == plans.end()) return PlanBookError::NotFound;
    *it = std::move(plan);
    return std::nullopt;
}

RuleResult PlanBook::remove(const std::string& id) {
    auto it = find_plan(plans, id);
    if (it == plans.end()) return PlanBookError::NotFound;
    plans.erase(it);
    // The erase has already happened, so the front is the new first plan: with A, B, C, removing
    // an active A activates B, and removing an active C activates A.
    if (active_id == id) active_id = plans.empty() ? std::nullopt : std::optional(plans.front().id);
    return std::nullopt;
}

RuleResult PlanBook::set_active(const std::string& id) {
    if (!has_plan(plans, id)) return PlanBookError::NotFound;
    active_id = id;
    return std::nullopt;
}

RuleResult PlanBook::replace_all(std::vector<ServicePlan> given, const std::optional<std::string>& requested_active) {
    // The new list is built aside, so a blank title found halfway can still fail the call with the
    // book intact.
    std::vector<ServicePlan> kept;
    std::unordered_set<std::string> seen;
    for (auto& plan : given) {
        // The insert both tests and records the id: from "a", "", "a", "b" the first "a" and "b"
        // remain.
        if (is_blank(plan.id) || !seen.insert(plan.id).second) continue;
        if (is_blank(plan.title)) return PlanBookError::InvalidStructure;
        kept.push_back(std::move(plan));
    }
    // The choice is made among the kept plans, so an id that was dropped cannot become active.
    active_id = choose_active(kept, requested_active);
    plans = std::move(kept);
    return std::nullopt;
}

RuleResult PlanBook::upsert_current(ServicePlan plan) {
    if (is_blank(plan.title)) return PlanBookError::InvalidStructure;
    // Both branches below move the plan away, so its id is copied first.
    active_id = plan.id;
    if (auto it = find_plan(plans, plan.id); it != plans.end()) *it = std::move(plan);
    else plans.push_back(std::move(plan));
    return std::nullopt;
}

PlanBook PlanBook::restore(std::vector<ServicePlan> plans, const std::optional<std::string>& wanted_active) {
    PlanBook book;
    book.active_id = choose_active(plans, wanted_active);
    book.plans = std::move(plans);
    return book;
}

// The pointer refers into the list, so use it before the next change to the book. An active id
// that names no plan gives null, not the first plan.
const ServicePlan* PlanBook::active_plan() const {
    if (!active_id) return plans.empty() ? nullptr : &plans.front();
    auto it = std::find_if(plans.begin(), plans.end(), [&](const ServicePlan& p) { return p.id == *active_id; });
    return it == plans.end() ? nullptr : &*it;
}

}  // namespace orvane::domain::liturgy
