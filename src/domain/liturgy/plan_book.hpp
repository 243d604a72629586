#pragma once
// Service plans and the rules that change the ordered list of them. A plain value: it holds no
// lock and does no I/O; the plans service owns the one book and runs every rule under its lock.
//
// Ids are compared byte for byte; titles and ids are tested for blankness on a trimmed view and
// never stored trimmed. A rule that fails leaves the book exactly as it was. While the rules are
// used as the plans service uses them, `active_id` is present exactly when `plans` is not empty
// and names one of them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/broadcast/slide.hpp"
#include "domain/shared/raw_json.hpp"

namespace orvane::domain::liturgy {

using broadcast::Slide;

struct PlanItem {
    std::string id;
    std::string title;
    std::string module;
    std::vector<Slide> slides;  // in show order
    // The single slide an item may carry under its "slide" key; that key also stays in `extra`,
    // which alone carries it when the item is written.
    std::optional<Slide> slide;
    RawJson extra = "{}";  // every other key of the item's JSON object, as object text

    // Field by field, texts byte for byte: JSON texts that differ only in key order differ.
    bool operator==(const PlanItem&) const = default;
};

struct ServicePlan {
    std::string id;
    std::string title;
    std::string date;  // not read or checked by any rule
    std::vector<PlanItem> items;
    RawJson extra = "{}";

    bool operator==(const ServicePlan&) const = default;
};

enum class PlanBookError : std::uint8_t { InvalidStructure = 0, AlreadyExists = 1, NotFound = 2 };

// The outcome of a rule: none when it succeeded.
using RuleResult = std::optional<PlanBookError>;

struct PlanBook {
    std::vector<ServicePlan> plans;
    std::optional<std::string> active_id;

    // Appends; the first plan of an empty book becomes active. Blank title, then a used id, fail.
    RuleResult create(ServicePlan plan);
    // Puts the plan in the place of the one with `id`; the active id stays. A blank title is
    // reported before an unknown id.
    RuleResult update(const std::string& id, ServicePlan plan);
    // When the active plan goes, the plan now first becomes active (none when the book is empty).
    RuleResult remove(const std::string& id);
    RuleResult set_active(const std::string& id);
    // Keeps the plans in order, dropping those with a blank or already seen id without looking
    // at their titles; a kept plan with a blank title fails the whole call. The requested id is
    // made active when a kept plan has it exactly, else the first kept plan.
    RuleResult replace_all(std::vector<ServicePlan> given, const std::optional<std::string>& requested_active);
    // Replaces the plan with the same id in place, or appends it; either way it becomes active.
    RuleResult upsert_current(ServicePlan plan);

    // A book of the plans as given; the wanted id is active when a plan has it, else the first.
    static PlanBook restore(std::vector<ServicePlan> plans, const std::optional<std::string>& wanted_active);
    // The plan with the active id; the first plan when none is active; none in an empty book.
    const ServicePlan* active_plan() const;

    bool operator==(const PlanBook&) const = default;
};

}  // namespace orvane::domain::liturgy
