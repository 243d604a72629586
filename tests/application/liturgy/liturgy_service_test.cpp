/*
 * Checks how a liturgy service keeps its book of plans in step with the screens, the store and the
 * content revision. A change passes through the rules, is published, saved and then bumps the
 * revision; a refused call or one without effect skips all three. The exception is a failed save,
 * which stays pending and is tried again by later successful calls, even those that change
 * nothing. All fakes write to one shared journal, so most tests start a service, make a call and
 * compare the journal and the snapshot.
 */
#include "application/liturgy/liturgy_service.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace orvane::app::liturgy {
namespace {

using Journal = std::vector<std::string>;

// Every fake writes into one journal, so the order of publish, save and bump can be checked.
struct Fakes {
    Journal journal;
    // Guards the journal and also the lists of saves and events, since the last test calls the
    // service from several threads.
    std::mutex mutex;
    void note(std::string what) {
        std::lock_guard lock(mutex);
        journal.push_back(std::move(what));
    }
};

// Keeps the last saved book and serves it on load, so a second service can start from what the
// first one left.
class FakeRepository final : public PlanRepository {
public:
    explicit FakeRepository(Fakes& fakes) : fakes_(fakes) {}
    StoredBook stored;
    std::optional<std::string> failure;  // every save fails with this text while set
    // Counts attempts: an entry is added before the failure is checked, and a failed save leaves
    // stored untouched.
    std::vector<StoredBook> saves;

    StoredBook load() override { return stored; }
    Expected<Done, std::string> save(const std::vector<ServicePlan>& plans,
                                     const std::optional<std::string>& active_id) override {
        // Must come before the lock below, because note() takes the same mutex and a std::mutex
        // cannot be locked twice by one thread.
        fakes_.note("save");
        std::lock_guard lock(fakes_.mutex);
        saves.push_back({plans, active_id});
        if (failure) return fail(*failure);
        stored = {plans, active_id};
        return Done{};
    }

private:
    Fakes& fakes_;
};

class FakePublisher final : public EventPublisher {
public:
    explicit FakePublisher(Fakes& fakes) : fakes_(fakes) {}
    std::vector<PlansUpdated> events;
    void publish(const DomainEvent& event) override {
        fakes_.note("publish");
        std::lock_guard lock(fakes_.mutex);
        // Throws if the event is of another kind, so an unexpected event cannot pass unnoticed.
        events.push_back(std::get<PlansUpdated>(event));
    }

private:
    Fakes& fakes_;
};

class FakeRevision final : public ContentRevision {
public:
    explicit FakeRevision(Fakes& fakes) : fakes_(fakes) {}
    std::function<void()> hook;
    std::uint64_t revision() const override { return bumps; }
    void bump() override {
        fakes_.note("bump");
        // Raised before the hook runs, so a hook that reads the revision sees the new number. No
        // lock of the fakes is held at that point either.
        ++bumps;
        if (hook) hook();
    }
    std::atomic<std::uint64_t> bumps{0};

private:
    Fakes& fakes_;
};

class CountingIds final : public IdGenerator {
public:
    // Predictable ids, from uuid-1 upwards; the service puts "plan-" in front of them.
    std::string new_id() override { return "uuid-" + std::to_string(++count_); }

private:
    std::atomic<int> count_{0};
};

// The default title is not blank, because a plan with a blank title is refused.
ServicePlan plan(std::string id, std::string title = "Title") { return {std::move(id), std::move(title), "", {}, "{}"}; }

class LiturgyServiceTest : public ::testing::Test {
protected:
    // Declared first, as the fakes below hold a reference to it and must be destroyed before it.
    Fakes fakes;
    std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>(fakes);
    std::shared_ptr<FakePublisher> events = std::make_shared<FakePublisher>(fakes);
    std::shared_ptr<FakeRevision> revision = std::make_shared<FakeRevision>(fakes);
    std::unique_ptr<LiturgyService> service;

    // Starts a service on the given store. A second call in one test destroys the former service,
    // so a reference from an earlier call must no longer be used. The journal and saves are
    // emptied so that tests see only their own calls; events and the revision counter carry on.
    LiturgyService& start(std::vector<ServicePlan> stored, std::optional<std::string> active = std::nullopt,
                          std::vector<ServicePlan> initial = {}) {
        repo->stored = {std::move(stored), std::move(active)};
        service = std::make_unique<LiturgyService>(repo, std::make_shared<CountingIds>(), events, revision,
                                                   std::move(initial));
        fakes.journal.clear();
        repo->saves.clear();
        return *service;
    }
};

// The event carries the complete book, not just the new plan. Creating a plan while another is
// active does not switch to it: a stays active.
TEST_F(LiturgyServiceTest, AChangeIsPublishedThenSavedThenBumped) {
    auto& s = start({plan("a")}, "a");
    auto created = s.create(plan("b", "Second"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->value, plan("b", "Second"));
    ASSERT_EQ(created->events.size(), 1u);
    EXPECT_EQ(fakes.journal, (Journal{"publish", "save", "bump"}));
    ASSERT_EQ(events->events.size(), 1u);
    EXPECT_EQ(events->events[0].plans, (std::vector<ServicePlan>{plan("a"), plan("b", "Second")}));
    EXPECT_EQ(events->events[0].active_plan_id, "a");
    EXPECT_EQ(repo->stored.plans.size(), 2u);
    EXPECT_EQ(repo->stored.active_id, "a");
}

TEST_F(LiturgyServiceTest, CallsThatChangeNothingPublishSaveAndBumpNothing) {
    struct Case {
        const char* name;
        std::function<bool(LiturgyService&)> call;  // whether it succeeded with no events
    };
    const std::vector<Case> cases = {
        {"set_active of the active plan", [](LiturgyService& s) { return s.set_active("a")->events.empty(); }},
        {"update with the stored content", [](LiturgyService& s) { return s.update("b", plan("other", "B"))->events.empty(); }},
        {"update_current of the active plan as stored", [](LiturgyService& s) { return s.update_current(plan("a", "A"))->events.empty(); }},
        {"replace_all with the same list", [](LiturgyService& s) {
             return s.replace_all({plan("a", "A"), plan("b", "B")}, std::string("a"))->events.empty();
         }},
    };
    for (const auto& c : cases) {
        auto& s = start({plan("a", "A"), plan("b", "B")}, "a");
        EXPECT_TRUE(c.call(s)) << c.name;
        EXPECT_EQ(fakes.journal, Journal{}) << c.name;
    }
}

TEST_F(LiturgyServiceTest, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        std::function<std::optional<LiturgyError>(LiturgyService&)> call;
        LiturgyError error;
    };
    // Generic because the calls return different value types. A success becomes an empty optional,
    // which never equals an expected error.
    auto error_of = [](const auto& result) -> std::optional<LiturgyError> {
        if (result) return std::nullopt;
        return result.error().error;
    };
    // Ids are compared exactly, so " a" is unknown although a exists. Titles are judged by
    // content: a single blank counts as no title.
    const std::vector<Case> cases = {
        {"create with a blank title", [&](LiturgyService& s) { return error_of(s.create(plan("", " "))); },
         LiturgyError::InvalidStructure},
        {"create with a used id", [&](LiturgyService& s) { return error_of(s.create(plan("a"))); },
         LiturgyError::AlreadyExists},
        {"update of an unknown id", [&](LiturgyService& s) { return error_of(s.update("zz", plan("a"))); },
         LiturgyError::NotFound},
        {"delete of an unknown id", [&](LiturgyService& s) { return error_of(s.remove("zz")); }, LiturgyError::NotFound},
        {"set_active of an unknown id", [&](LiturgyService& s) { return error_of(s.set_active(" a")); },
         LiturgyError::NotFound},
        {"replace_all with a blank title", [&](LiturgyService& s) { return error_of(s.replace_all({plan("x", "")}, {})); },
         LiturgyError::InvalidStructure},
    };
    for (const auto& c : cases) {
        auto& s = start({plan("a"), plan("b")}, "b");
        EXPECT_EQ(c.call(s), c.error) << c.name;
        EXPECT_EQ(fakes.journal, Journal{}) << c.name;
        EXPECT_EQ(s.snapshot(), (PlanSnapshot{{plan("a"), plan("b")}, "b"})) << c.name;
    }
}

TEST_F(LiturgyServiceTest, IdsOfNewPlans) {
    auto& s = start({plan("a")}, "a");
    // An id that is empty or only whitespace is replaced by a generated one, while " x " has
    // content and stays as it is.
    EXPECT_EQ(s.create(plan(""))->value.id, "plan-uuid-1");
    EXPECT_EQ(s.create(plan(" \t"))->value.id, "plan-uuid-2");
    EXPECT_EQ(s.create(plan(" x "))->value.id, " x ");  // kept exactly
    // A plan without an id cannot match the active one, so update_current() adds it as a new plan
    // and makes it active.
    EXPECT_EQ(s.update_current(plan(""))->value.id, "plan-uuid-3");
    EXPECT_EQ(s.snapshot().active_id, "plan-uuid-3");

    // The id of the call decides which plan is changed; the id inside the new content is dropped.
    auto updated = s.update("a", plan("elsewhere", "Renamed"));
    EXPECT_EQ(updated->value, plan("a", "Renamed"));
    EXPECT_EQ(s.snapshot().plans.front(), plan("a", "Renamed"));

    // replace_all assigns no ids: a plan without one is dropped.
    ASSERT_TRUE(s.replace_all({plan(""), plan("k")}, std::nullopt));
    // No active id was given, so the first plan that remains becomes active.
    EXPECT_EQ(s.snapshot(), (PlanSnapshot{{plan("k")}, "k"}));
}

TEST_F(LiturgyServiceTest, StartingPlans) {
    // Stored plans win over the initial ones and nothing is saved.
    auto& stored = start({plan("s1"), plan("s2")}, "s2", {plan("demo")});
    EXPECT_EQ(stored.snapshot(), (PlanSnapshot{{plan("s1"), plan("s2")}, "s2"}));
    EXPECT_TRUE(repo->saves.empty());

    // An empty store takes the initial plans, saved at once with the first active.
    repo->stored = {};
    // Built directly, not by start(), which would empty the list of saves checked next.
    LiturgyService seeded(repo, std::make_shared<CountingIds>(), events, revision, {plan("demo"), plan("more")});
    ASSERT_EQ(repo->saves.size(), 1u);
    EXPECT_EQ(repo->saves[0].active_id, "demo");
    EXPECT_EQ(seeded.snapshot().active_id, "demo");

    // A stale stored active id falls back to the first plan; nothing is saved.
    auto& stale = start({plan("s1"), plan("s2")}, "gone");
    EXPECT_EQ(stale.snapshot().active_id, "s1");
    EXPECT_EQ(stale.active_plan(), plan("s1"));
    // start() clears neither of these, so they cover all the starts above: starting neither
    // publishes nor bumps.
    EXPECT_TRUE(events->events.empty());
    EXPECT_EQ(revision->bumps, 0u);

    auto& empty = start({});
    EXPECT_EQ(empty.active_plan(), std::nullopt);
    EXPECT_EQ(empty.snapshot(), PlanSnapshot{});
}

TEST_F(LiturgyServiceTest, ResetSavesAndBumpsWithoutPublishing) {
    auto& s = start({plan("a"), plan("b")}, "b");
    // The same plans again, yet the active one goes back to the first, from b to a. Unlike the
    // other changes, a reset sends no event.
    s.reset({plan("a"), plan("b")});
    EXPECT_EQ(fakes.journal, (Journal{"save", "bump"}));
    EXPECT_EQ(s.snapshot().active_id, "a");
    EXPECT_EQ(repo->stored.active_id, "a");
    s.reset({});
    EXPECT_EQ(s.snapshot(), PlanSnapshot{});
    EXPECT_TRUE(events->events.empty());
}

// A failed save does not undo the change. The service remembers that the store is behind, and
// later successful calls try again until a save succeeds.
TEST_F(LiturgyServiceTest, AFailedSaveIsAnsweredAndRetriedUntilASaveSucceeds) {
    auto& s = start({plan("a")}, "a");
    repo->failure = "disk I/O error";
    auto created = s.create(plan("b"));
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), (LiturgyFailure{LiturgyError::SaveFailed, "disk I/O error"}));
    // The change stands: in the book, on the screens and in the revision.
    EXPECT_EQ(s.snapshot().plans.size(), 2u);
    EXPECT_EQ(fakes.journal, (Journal{"publish", "save", "bump"}));

    // A retry that changes nothing saves again, and fails again while the store does.
    fakes.journal.clear();
    // The call has no effect of its own, so only the pending save runs: no second event and no
    // bump. The caller still gets the error.
    EXPECT_EQ(s.set_active("a").error().error, LiturgyError::SaveFailed);
    EXPECT_EQ(fakes.journal, Journal{"save"});
    // A refused call does not save.
    fakes.journal.clear();
    EXPECT_EQ(s.remove("zz").error().error, LiturgyError::NotFound);
    EXPECT_EQ(fakes.journal, Journal{});

    repo->failure.reset();
    // Succeeds by saving the pending book, including plan b from the create that was answered with
    // an error.
    EXPECT_TRUE(s.set_active("a"));
    EXPECT_EQ(repo->stored.plans.size(), 2u) << "the save writes the whole book";
    fakes.journal.clear();
    EXPECT_TRUE(s.set_active("a"));
    EXPECT_EQ(fakes.journal, Journal{}) << "saved again: nothing left to save";
}

TEST_F(LiturgyServiceTest, AFailedFirstSaveOfTheInitialPlansIsRetried) {
    repo->failure = "read-only database";
    // The failed save does not stop the construction. It is kept as pending, and the next call
    // reports the store's message.
    LiturgyService s(repo, std::make_shared<CountingIds>(), events, revision, {plan("demo")});
    EXPECT_EQ(s.set_active("demo").error().message, "read-only database");
    repo->failure.reset();
    EXPECT_TRUE(s.set_active("demo"));
    EXPECT_EQ(repo->stored.plans, std::vector<ServicePlan>{plan("demo")});
}

// Four threads create 25 plans each. Every create adds one plan, so the first event must hold 1
// plan and the last 100. If applying a change and publishing it could interleave with another
// thread, two events would be swapped or have the same size.
TEST_F(LiturgyServiceTest, ConcurrentChangesArePublishedInTheOrderOfTheRules) {
    auto& s = start({});
    // The revision hook reads back into the service, as the live service does.
    revision->hook = [&] { (void)s.active_plan(); };
    constexpr int kThreads = 4, kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Thread and loop number make each id unique, such as p2-7, so no create is refused as
            // already existing.
            for (int i = 0; i < kEach; ++i) ASSERT_TRUE(s.create(plan("p" + std::to_string(t) + "-" + std::to_string(i))));
        });
    // All threads must be done before the lists are read, as the checks below take no lock.
    for (auto& t : threads) t.join();
    ASSERT_EQ(events->events.size(), std::size_t(kThreads * kEach));
    for (std::size_t i = 0; i < events->events.size(); ++i)
        ASSERT_EQ(events->events[i].plans.size(), i + 1) << "each event carries the book right after its own rule";
    EXPECT_EQ(repo->stored.plans, s.snapshot().plans) << "the store ends with the last state";
    // One bump for each change: none is lost or merged when calls overlap.
    EXPECT_EQ(revision->bumps, std::uint64_t(kThreads * kEach));
}

}  // namespace
}  // namespace orvane::app::liturgy
