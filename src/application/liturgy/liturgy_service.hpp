#pragma once
// The plans service: owns the one plan book, runs every rule under its book lock, publishes
// PLAN_UPDATED after each real change (still under the book lock, so events leave in the order
// of the changes), saves under a second lock and then bumps the content revision with no lock
// held. Lock order: persist lock, then book lock; the book lock is never held while saving.
//
// A save that fails does not undo the change (the book, the event and the bump stand), but the
// call reports it; until a save succeeds again, every call that passes its rule saves again,
// even when it changed nothing, so a retried request cannot pass as done without a save.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "application/liturgy/plan_repository.hpp"
#include "application/shared/content_revision.hpp"
#include "application/shared/domain_event.hpp"
#include "application/shared/expected.hpp"
#include "application/shared/id_generator.hpp"
#include "application/shared/outcome.hpp"
#include "domain/liturgy/plan_book.hpp"

namespace orvane::app::liturgy {

using domain::liturgy::ServicePlan;

// The rule errors keep the values of the book's; SaveFailed is the store's refusal.
enum class LiturgyError : std::uint8_t { InvalidStructure = 0, AlreadyExists = 1, NotFound = 2, SaveFailed = 3 };

struct LiturgyFailure {
    LiturgyError error;
    std::string message;  // the store's text for SaveFailed; empty for the rule errors

    bool operator==(const LiturgyFailure&) const = default;
};

template <typename T>
using LiturgyResult = Expected<Outcome<T>, LiturgyFailure>;

struct PlanSnapshot {
    std::vector<ServicePlan> plans;
    std::optional<std::string> active_id;

    bool operator==(const PlanSnapshot&) const = default;
};

class LiturgyService {
public:
    // Starts from the stored plans; when none are stored, from the initial plans, which are
    // saved at once with the first of them active. Publishes and bumps nothing.
    LiturgyService(std::shared_ptr<PlanRepository> repo, std::shared_ptr<IdGenerator> ids,
                   std::shared_ptr<EventPublisher> events, std::shared_ptr<ContentRevision> revision,
                   std::vector<ServicePlan> initial_plans);

    PlanSnapshot snapshot() const;
    std::optional<ServicePlan> active_plan() const;

    // A blank id is replaced by "plan-" and a fresh id; the result is the plan as stored.
    LiturgyResult<ServicePlan> create(ServicePlan plan);
    // The plan is stored under `id`, whatever id it carries.
    LiturgyResult<ServicePlan> update(const std::string& id, ServicePlan plan);
    // Stores the plan (fresh id when blank) in place or at the end, and makes it active.
    LiturgyResult<ServicePlan> update_current(ServicePlan plan);
    LiturgyResult<Done> remove(const std::string& id);
    LiturgyResult<Done> set_active(const std::string& id);
    LiturgyResult<Done> replace_all(std::vector<ServicePlan> plans, const std::optional<std::string>& requested_active);

    // Replaces the whole book (the first plan active), saves and bumps, always; publishes
    // nothing. A failed save is left to the store to report.
    void reset(std::vector<ServicePlan> plans);

private:
    template <typename T, typename Rule>
    LiturgyResult<T> change(T value, Rule rule);
    ServicePlan with_id(ServicePlan plan);
    // Saves the newest state of the book (with `only_when_unsaved`, only after a failed save);
    // the store's text when the save failed.
    std::optional<std::string> persist(bool only_when_unsaved);

    std::shared_ptr<PlanRepository> repo_;
    std::shared_ptr<IdGenerator> ids_;
    std::shared_ptr<EventPublisher> events_;
    std::shared_ptr<ContentRevision> revision_;

    mutable std::mutex book_mutex_;
    domain::liturgy::PlanBook book_;
    mutable std::mutex persist_mutex_;
    bool unsaved_ = false;  // the last save failed; guarded by persist_mutex_
};

}  // namespace orvane::app::liturgy
