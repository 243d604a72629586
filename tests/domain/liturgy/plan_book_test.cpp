/*
 * Checks the rules of a book of service plans: which changes are accepted, which plan is active
 * afterwards and when two plans are equal. Most rules run through one table, where a small
 * function is applied to a copy of a starting book and the result, the order of ids and the active
 * id are compared. A rule returns an empty optional on success and an error otherwise. Separate
 * tests cover restoring a stored book, finding its active plan, and equality.
 */
#include "domain/liturgy/plan_book.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace orvane::domain::liturgy {
namespace {

// The date is fixed and there are no items, so plans from this helper differ only in id, title and
// extra JSON.
ServicePlan plan(std::string id, std::string title = "Title", RawJson extra = "{}") {
    return {std::move(id), std::move(title), "2025-03-02", {}, std::move(extra)};
}

// A book of plans with the given ids (titles "T-<id>"), the active one named.
PlanBook book(std::vector<std::string> ids, std::optional<std::string> active) {
    // The active id is not checked against the list, which lets a test build a book whose active
    // plan does not exist.
    PlanBook b;
    for (auto& id : ids) b.plans.push_back(plan(id, "T-" + id));
    b.active_id = std::move(active);
    return b;
}

std::vector<std::string> ids_of(const PlanBook& b) {
    std::vector<std::string> out;
    for (const auto& p : b.plans) out.push_back(p.id);
    return out;
}

// The rules treat the active id differently. create() activates the plan in an empty book but
// leaves an existing active id alone; upsert_current() activates the given plan whether it was
// appended or replaced; remove() of the active plan moves to the first one left, or to none.
TEST(PlanBook, Rules) {
    using Rule = std::function<RuleResult(PlanBook&)>;
    struct Case {
        const char* name;
        PlanBook start;
        Rule rule;
        RuleResult result;
        std::vector<std::string> ids;  // after the rule
        std::optional<std::string> active;
    };
    // One name serves two columns, as the success result and as the missing active id, since
    // nullopt converts to either optional.
    const auto none = std::nullopt;
    // The title is tested before the id: a blank title gives InvalidStructure even when the id is
    // already taken in create() or unknown in update(). Ids are compared exactly, without trimming
    // or case folding, so "a", "A" and " a" are three plans.
    const std::vector<Case> cases = {
        {"create in an empty book makes it active", book({}, none), [](PlanBook& b) { return b.create(plan("a")); },
         none, {"a"}, "a"},
        {"create keeps the active plan", book({"a"}, "a"), [](PlanBook& b) { return b.create(plan("b")); }, none,
         {"a", "b"}, "a"},
        {"create tests the title before the id", book({"a"}, "a"),
         [](PlanBook& b) { return b.create(plan("a", " \t")); }, PlanBookError::InvalidStructure, {"a"}, "a"},
        {"create with a used id", book({"a"}, "a"), [](PlanBook& b) { return b.create(plan("a")); },
         PlanBookError::AlreadyExists, {"a"}, "a"},
        {"create treats ids in other case or with spaces as new", book({"a"}, "a"),
         [](PlanBook& b) {
             // A result that holds a value is an error, so a failed first call is passed on and
             // the second runs only after a success.
             auto first = b.create(plan("A"));
             return first ? first : b.create(plan(" a"));
         }, none,
         {"a", "A", " a"}, "a"},
        {"create with a title of Unicode spaces", book({}, none),
         [](PlanBook& b) { return b.create(plan("a", "\u00A0\u3000")); }, PlanBookError::InvalidStructure, {}, none},
        {"update with a blank title and an unknown id", book({"a"}, "a"),
         [](PlanBook& b) { return b.update("zz", plan("zz", "")); }, PlanBookError::InvalidStructure, {"a"}, "a"},
        {"update of an unknown id", book({"a"}, "a"), [](PlanBook& b) { return b.update("zz", plan("zz")); },
         PlanBookError::NotFound, {"a"}, "a"},
        {"update keeps the place and the active id", book({"a", "b", "c"}, "a"),
         [](PlanBook& b) { return b.update("b", plan("b", "New")); }, none, {"a", "b", "c"}, "a"},
        {"remove the only plan", book({"a"}, "a"), [](PlanBook& b) { return b.remove("a"); }, none, {}, none},
        {"remove the active third of five: the first becomes active", book({"a", "b", "c", "d", "e"}, "c"),
         [](PlanBook& b) { return b.remove("c"); }, none, {"a", "b", "d", "e"}, "a"},
        {"remove another plan keeps the active id", book({"a", "b"}, "b"), [](PlanBook& b) { return b.remove("a"); },
         none, {"b"}, "b"},
        {"remove from an empty book", book({}, none), [](PlanBook& b) { return b.remove("a"); },
         PlanBookError::NotFound, {}, none},
        {"remove by a trimmed id finds nothing", book({"a"}, "a"), [](PlanBook& b) { return b.remove(" a "); },
         PlanBookError::NotFound, {"a"}, "a"},
        {"set_active of an unknown id", book({"a", "b"}, "a"), [](PlanBook& b) { return b.set_active("c"); },
         PlanBookError::NotFound, {"a", "b"}, "a"},
        {"set_active of the active plan", book({"a", "b"}, "a"), [](PlanBook& b) { return b.set_active("a"); }, none,
         {"a", "b"}, "a"},
        {"replace_all drops blank and repeated ids without testing their titles", book({"old"}, "old"),
         [](PlanBook& b) {
             // The first x is kept, the blank id and the second x are dropped, and y is kept. Both
             // dropped plans have blank titles, so filtering has to come before the title test or
             // the whole call would fail.
             return b.replace_all({plan("x"), plan(" ", ""), plan("x", ""), plan("y")}, std::string("y"));
         },
         none, {"x", "y"}, "y"},
        {"replace_all fails on a kept blank title and keeps the book", book({"old"}, "old"),
         [](PlanBook& b) { return b.replace_all({plan("x"), plan("y", " ")}, std::nullopt); },
         PlanBookError::InvalidStructure, {"old"}, "old"},
        {"replace_all with an unknown requested id activates the first", book({}, none),
         [](PlanBook& b) { return b.replace_all({plan("x"), plan("y")}, std::string(" y")); }, none, {"x", "y"}, "x"},
        {"replace_all with nothing kept", book({"a"}, "a"), [](PlanBook& b) { return b.replace_all({}, std::string("a")); },
         none, {}, none},
        {"upsert_current of a new id appends it active", book({"a"}, "a"),
         [](PlanBook& b) { return b.upsert_current(plan("b")); }, none, {"a", "b"}, "b"},
        {"upsert_current of a known id replaces in place", book({"a", "b"}, "b"),
         [](PlanBook& b) { return b.upsert_current(plan("a", "New")); }, none, {"a", "b"}, "a"},
        {"upsert_current with a blank title", book({"a"}, "a"),
         [](PlanBook& b) { return b.upsert_current(plan("a", "")); }, PlanBookError::InvalidStructure, {"a"}, "a"},
    };
    for (const auto& c : cases) {
        // The rule changes its book, so it works on a copy of the constant table row; the second
        // copy is the reference for failed rules.
        PlanBook b = c.start;
        const PlanBook before = b;
        EXPECT_EQ(c.rule(b), c.result) << c.name;
        EXPECT_EQ(ids_of(b), c.ids) << c.name;
        EXPECT_EQ(b.active_id, c.active) << c.name;
        // Compares the whole book, which also catches a changed title or extra text that the id
        // checks above would miss.
        if (c.result) EXPECT_EQ(b, before) << c.name << ": a failed rule changes nothing";
    }
}

TEST(PlanBook, UpdateStoresThePlanAsGiven) {
    PlanBook b = book({"a", "b"}, "a");
    ASSERT_EQ(b.update("b", plan("b", "Renamed", R"({"k":1})")), std::nullopt);
    // Checks the second slot, so the plan must be replaced in place with its title and extra JSON
    // taken over.
    EXPECT_EQ(b.plans[1], plan("b", "Renamed", R"({"k":1})"));
}

TEST(PlanBook, RestoreAndActivePlan) {
    struct Case {
        std::vector<std::string> ids;
        std::optional<std::string> wanted;
        std::optional<std::string> active;
    };
    // A wanted id that is missing or not given falls back to the first plan, and an empty list
    // leaves no active id even when one was wanted.
    const std::vector<Case> cases = {
        {{"a", "b"}, "b", "b"}, {{"a", "b"}, "gone", "a"}, {{"a", "b"}, std::nullopt, "a"}, {{}, "a", std::nullopt},
        {{"a", "a"}, "a", "a"},  // taken as given: no duplicate test
    };
    for (const auto& c : cases) {
        std::vector<ServicePlan> plans;
        for (const auto& id : c.ids) plans.push_back(plan(id));
        auto b = PlanBook::restore(plans, c.wanted);
        EXPECT_EQ(b.plans.size(), c.ids.size());
        EXPECT_EQ(b.active_id, c.active);
        // The pointer refers to a plan inside b, so it is valid only while b lives and its list is
        // unchanged.
        const ServicePlan* active = b.active_plan();
        EXPECT_EQ(active ? std::optional(active->id) : std::nullopt, c.active);
    }
    // Without an active id the lookup falls back to the first plan. An active id that matches no
    // plan gives a null pointer instead, so callers must test for null.
    PlanBook no_active = book({"a", "b"}, std::nullopt);
    EXPECT_EQ(no_active.active_plan()->id, "a");
    EXPECT_EQ(book({"a"}, "gone").active_plan(), nullptr);
}

TEST(PlanBook, EqualityIsByteWise) {
    Slide s{"s", R"({"a":1,"b":2})"};
    // Builds a plan with a single item, so each comparison below can vary one part of that item:
    // its extra JSON, its slide or its optional single slide.
    auto with_item = [&](RawJson extra, Slide slide, std::optional<Slide> single) {
        ServicePlan p = plan("p");
        p.items.push_back({"i", "Item", "songs", {std::move(slide)}, std::move(single), std::move(extra)});
        return p;
    };
    const ServicePlan base = with_item("{}", s, std::nullopt);
    EXPECT_EQ(base, with_item("{}", s, std::nullopt));
    EXPECT_NE(base, with_item(R"({"x":1})", s, std::nullopt));
    // The JSON is compared as text, never parsed: the same keys in another order count as
    // different, and so does one added space in the last check.
    EXPECT_NE(base, with_item("{}", Slide{"s", R"({"b":2,"a":1})"}, std::nullopt));
    // The single slide counts even when it repeats the slide already in the list, because an empty
    // optional differs from a filled one.
    EXPECT_NE(base, with_item("{}", s, s));
    EXPECT_NE(plan("p", "T", R"({"a":1,"b":2})"), plan("p", "T", R"({"b":2,"a":1})"));
    EXPECT_NE(plan("p", "T", R"({"a":1})"), plan("p", "T", R"({"a": 1})"));
}

}  // namespace
}  // namespace orvane::domain::liturgy
