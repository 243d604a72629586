/*
 * Checks how the items of a plan turn into a flat list of keyed slides, and how the live service
 * finds the next slide in that list. The first test gives one sample plan straight to
 * plan_entries. The second passes the same plan through the plans service and the slide adapter to
 * the live service. The two services share one revision object: a plan change moves it, its
 * callback calls republish(), and the next slide is worked out from the plan as it then stands.
 */
#include <gtest/gtest.h>

#include "application/broadcast/broadcast_fakes.hpp"
#include "host/adapters/liturgy_plan_slides.hpp"
#include "host/composition/content_revision.hpp"
#include "host/navigation/plan_entries.hpp"
#include "infrastructure/liturgy/storage_plan_repository.hpp"
#include "infrastructure/shared/uuid_generator.hpp"

namespace orvane::host {
namespace {

using domain::broadcast::Slide;
using domain::liturgy::PlanItem;
using domain::liturgy::ServicePlan;

std::vector<std::string> keys_of(const std::vector<app::broadcast::PlanSlide>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.key);
    return out;
}

// Six items give seven entries: three from "song", one each from "own", "plain", "unread" and
// "both", none from "empty". The plan id "p" is the one used later to update and remove it.
ServicePlan service_plan() {
    ServicePlan plan{"p", "Sunday", "", {}, "{}"};
    plan.items.push_back({"song", "Song", "songs", {test::slide("s0"), test::slide("s1"), test::slide("s2")}, std::nullopt, "{}"});
    // A planItemId that is a string becomes the key, "chosen", in place of the item id "own".
    plan.items.push_back({"own", "Own key", "text", {}, Slide{"one", R"({"id":"one","planItemId":"chosen"})"}, "{}"});
    // Here planItemId is a number, so the key falls back to the item id.
    plan.items.push_back({"plain", "Item key", "text", {}, Slide{"two", R"({"id":"two","planItemId":7})"}, "{}"});
    // A payload that does not parse still gives an entry, keyed by the item id.
    plan.items.push_back({"unread", "Unreadable", "text", {}, Slide{"three", "not json"}, "{}"});
    plan.items.push_back({"empty", "Nothing", "text", {}, std::nullopt, "{}"});
    // Slides win over a single slide.
    plan.items.push_back({"both", "Both", "bible", {test::slide("b0")}, test::slide("ignored"), "{}"});
    return plan;
}

TEST(PlanEntries, KeysOfEveryKindOfItem) {
    auto entries = navigation::plan_entries(service_plan());
    EXPECT_EQ(keys_of(entries),
              (std::vector<std::string>{"song::0", "song::1", "song::2", "chosen", "plain", "unread", "both::0"}));
    EXPECT_EQ(entries[1].slide, test::slide("s1"));
    EXPECT_EQ(entries[3].slide.id, "one");
    EXPECT_EQ(entries[6].slide, test::slide("b0"));
}

// Loads nothing and reports each save as done without keeping it, so the plans seen in the test
// are those the service holds in memory.
class EmptyStore final : public app::liturgy::PlanRepository {
public:
    app::liturgy::StoredBook load() override { return {}; }
    app::Expected<app::Done, std::string> save(const std::vector<ServicePlan>&, const std::optional<std::string>&) override {
        return app::Done{};
    }
};

// The live service reads the active plan afresh after every plan change.
TEST(PlanEntries, TheLiveServiceStepsThroughTheActivePlan) {
    test::BroadcastRig rig;
    auto revision = std::make_shared<composition::HostContentRevision>();
    auto plans = std::make_shared<app::liturgy::LiturgyService>(std::make_shared<EmptyStore>(),
                                                                std::make_shared<infra::UuidGenerator>(), rig.events,
                                                                revision, std::vector<ServicePlan>{});
    auto ports = rig.ports();
    ports.plan_slides = std::make_shared<adapters::LiturgyPlanSlides>(plans);
    ports.revision = revision;
    auto live = std::make_shared<app::broadcast::BroadcastService>(ports, 200);
    // The live service is given this same revision, and the revision holds the callback. A strong
    // pointer here could make the two keep each other alive.
    revision->on_change([weak = std::weak_ptr(live)] {
        if (auto l = weak.lock()) l->republish();
    });

    EXPECT_TRUE(adapters::LiturgyPlanSlides(plans).active_slides().empty());
    // The first plan created becomes the active one with no further call, so s1 is found as its
    // second entry and s2 follows.
    ASSERT_TRUE(plans->create(service_plan()));
    ASSERT_TRUE(live->control({domain::broadcast::LiveCommand::Show{test::slide("s1"), std::nullopt}}));
    EXPECT_EQ(live->snapshot().next_slide, test::slide("s2"));

    // A change of the plan moves the revision, and the next slide is worked out again.
    ServicePlan shorter = service_plan();
    // Without s2 the song ends at s1, so the next slide comes from the following item, "own".
    shorter.items[0].slides.pop_back();
    ASSERT_TRUE(plans->update("p", shorter));
    EXPECT_EQ(live->snapshot().next_slide, (Slide{"one", R"({"id":"one","planItemId":"chosen"})"}));
    EXPECT_EQ(rig.events->last().next_slide, live->snapshot().next_slide) << "the screens were told";

    ASSERT_TRUE(plans->remove("p"));
    EXPECT_EQ(live->snapshot().next_slide, std::nullopt);
}

}  // namespace
}  // namespace orvane::host
