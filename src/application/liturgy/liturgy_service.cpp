/*
 * Routes each edit except reset() through change(), which runs a plan book rule and finds out
 * whether anything changed by comparing the book before and after. That result decides between an
 * event with a forced save and a save that merely makes up for a failed one. persist() reads the
 * book itself instead of being handed a state, so overlapping changes end with the newest book
 * saved.
 */
#include "application/liturgy/liturgy_service.hpp"

#include "domain/shared/text.hpp"

namespace orvane::app::liturgy {

using domain::liturgy::PlanBook;
using domain::liturgy::PlanBookError;

namespace {

// The cast relies on both enums numbering the rule errors alike; reordering one of them would
// still compile but report the wrong failure.
LiturgyFailure rule_failure(PlanBookError error) { return {static_cast<LiturgyError>(error), {}}; }

}  // namespace

LiturgyService::LiturgyService(std::shared_ptr<PlanRepository> repo, std::shared_ptr<IdGenerator> ids,
                               std::shared_ptr<EventPublisher> events, std::shared_ptr<ContentRevision> revision,
                               std::vector<ServicePlan> initial_plans)
    : repo_(std::move(repo)), ids_(std::move(ids)), events_(std::move(events)), revision_(std::move(revision)) {
    auto stored = repo_->load();
    std::vector<ServicePlan> plans = std::move(stored.plans);
    if (plans.empty() && !initial_plans.empty()) {
        plans = std::move(initial_plans);
        // The store reports a failure itself; the next change saves again.
        unsaved_ = !repo_->save(plans, plans.front().id).ok();
    }
    book_ = PlanBook::restore(std::move(plans), stored.active_id);
}

PlanSnapshot LiturgyService::snapshot() const {
    std::lock_guard lock(book_mutex_);
    return {book_.plans, book_.active_id};
}

std::optional<ServicePlan> LiturgyService::active_plan() const {
    std::lock_guard lock(book_mutex_);
    // The pointer leads into the book, so the plan is copied out while the lock is still held.
    const ServicePlan* plan = book_.active_plan();
    if (!plan) return std::nullopt;
    return *plan;
}

ServicePlan LiturgyService::with_id(ServicePlan plan) {
    if (domain::is_blank(plan.id)) plan.id = "plan-" + ids_->new_id();
    return plan;
}

std::optional<std::string> LiturgyService::persist(bool only_when_unsaved) {
    // Held from the snapshot through the save, so a slow thread cannot write an older state over a
    // newer one.
    std::lock_guard lock(persist_mutex_);
    if (only_when_unsaved && !unsaved_) return std::nullopt;
    auto state = snapshot();
    auto saved = repo_->save(state.plans, state.active_id);
    unsaved_ = !saved.ok();
    if (!saved) return saved.error();
    return std::nullopt;
}

template <typename T, typename Rule>
LiturgyResult<T> LiturgyService::change(T value, Rule rule) {
    std::optional<DomainEvent> event;
    {
        std::lock_guard lock(book_mutex_);
        const PlanSnapshot before{book_.plans, book_.active_id};
        if (auto refused = rule(book_)) return fail(rule_failure(*refused));
        if (book_.plans != before.plans || book_.active_id != before.active_id) {
            event = PlansUpdated{book_.plans, book_.active_id};
            events_->publish(*event);
        }
    }
    if (!event) {
        // Example: set_active() switches the plan but its save fails, so the caller gets
        // SaveFailed. The same call again leaves the book as it is and sets no event, yet
        // persist(true) finds unsaved_ set and tries the save again.
        if (auto error = persist(true)) return fail(LiturgyFailure{LiturgyError::SaveFailed, std::move(*error)});
        return Outcome<T>{std::move(value), {}};
    }
    auto error = persist(false);
    revision_->bump();
    if (error) return fail(LiturgyFailure{LiturgyError::SaveFailed, std::move(*error)});
    return Outcome<T>{std::move(value), {std::move(*event)}};
}

LiturgyResult<ServicePlan> LiturgyService::create(ServicePlan plan) {
    plan = with_id(std::move(plan));
    // change() receives its own copy as the result value, while the rule reads the local plan;
    // both already carry the final id.
    return change(plan, [&](PlanBook& book) { return book.create(plan); });
}

LiturgyResult<ServicePlan> LiturgyService::update(const std::string& id, ServicePlan plan) {
    plan.id = id;
    return change(plan, [&](PlanBook& book) { return book.update(id, plan); });
}

LiturgyResult<ServicePlan> LiturgyService::update_current(ServicePlan plan) {
    plan = with_id(std::move(plan));
    return change(plan, [&](PlanBook& book) { return book.upsert_current(plan); });
}

LiturgyResult<Done> LiturgyService::remove(const std::string& id) {
    return change(Done{}, [&](PlanBook& book) { return book.remove(id); });
}

LiturgyResult<Done> LiturgyService::set_active(const std::string& id) {
    return change(Done{}, [&](PlanBook& book) { return book.set_active(id); });
}

LiturgyResult<Done> LiturgyService::replace_all(std::vector<ServicePlan> plans,
                                                const std::optional<std::string>& requested_active) {
    // Moving the plans out of the capture works because change() calls its rule just once.
    return change(Done{}, [&](PlanBook& book) { return book.replace_all(std::move(plans), requested_active); });
}

void LiturgyService::reset(std::vector<ServicePlan> plans) {
    // Built before locking, so the book lock covers just the move.
    auto fresh = PlanBook::restore(std::move(plans), std::nullopt);
    {
        std::lock_guard lock(book_mutex_);
        book_ = std::move(fresh);
    }
    persist(false);
    revision_->bump();
}

}  // namespace orvane::app::liturgy
