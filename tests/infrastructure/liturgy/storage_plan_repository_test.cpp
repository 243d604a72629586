/*
 * Runs the plan repository on a real SQLite file and checks how plans become rows and rows become
 * plans. Saving writes each plan as a sorted JSON payload, with its place in the list as position
 * and the active id in the meta table. Loading decodes the payloads; rows that do not decode are
 * not shown but are carried along by later saves. Tests look at the tables through a second, raw
 * connection, so they see what was stored and not what the repository remembers.
 */
#include "infrastructure/liturgy/storage_plan_repository.hpp"

#include <gtest/gtest.h>

#include "application/liturgy/liturgy_service.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/raw_db.hpp"

namespace orvane::infra::liturgy {
namespace {

using domain::liturgy::PlanItem;
using domain::liturgy::ServicePlan;
using domain::liturgy::Slide;
using test::RawDb;
using test::TempDir;

// Gives uuid-1, uuid-2 and so on, which lets tests name the ids they expect.
class CountingIds final : public app::IdGenerator {
public:
    std::string new_id() override { return "uuid-" + std::to_string(++count_); }

private:
    int count_ = 0;
};

class PlanStorage : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }
    // A fresh storage and repository on the same file, as after a restart.
    void reopen() {
        // The repository shares the storage, so both must let go of it before the file is opened
        // again; otherwise the old instance would live on beside the new one.
        repo.reset();
        storage.reset();
        auto opened = storage::Storage::open(dir.path());
        // Called from SetUp, a failure here also keeps the test body from running; later on, it
        // just leaves this helper.
        ASSERT_TRUE(opened) << opened.error().message;
        storage = *opened;
        repo = std::make_unique<StoragePlanRepository>(storage, std::make_shared<CountingIds>());
    }
    RawDb raw() { return RawDb(dir / storage::kDatabaseFile); }
    // The texts are spliced into the SQL inside single quotes, so neither the id nor the payload
    // may contain one.
    void insert_row(const std::string& id, int position, const std::string& payload) {
        raw().exec("INSERT INTO plans (id, title, date, position, payload) VALUES ('" + id + "', 'T', 'D', " +
                   std::to_string(position) + ", '" + payload + "')");
    }
    // Each row comes back as one string with its columns joined by "|", such as "array|0|[1]".
    std::vector<std::string> table() { return raw().rows("SELECT id, position, payload FROM plans ORDER BY position"); }

    // Declared first and so destroyed last, after the repository and the storage that use the
    // database in it.
    TempDir dir;
    std::shared_ptr<storage::Storage> storage;
    std::unique_ptr<StoragePlanRepository> repo;
};

// The last field is the plan's extra JSON, and "{}" means no further keys.
ServicePlan plan(std::string id, std::string title = "Title") { return {std::move(id), std::move(title), "2025-01-05", {}, "{}"}; }

TEST_F(PlanStorage, ThePayloadIsTheSortedCompactDocument) {
    ServicePlan p = plan("p1", "Утро");
    // The keys of extra are merged into the top level of the payload. Sorting is bytewise, so
    // "Zeta" comes before "color".
    p.extra = R"({"Zeta":true,"color":"blue"})";
    p.items.push_back({"i1", "Song", "songs", {Slide{"s1", R"({"title":"A","id":"s1","background":{"value":"x","type":"image"}})"}},
                       std::nullopt, R"({"note":[1,{"b":2,"a":1}]})"});
    // The single slide is given both decoded and under its key in extra, yet the document holds it
    // once. With no slides the item writes no "slides" key, whereas a plan without items still
    // writes "items":[].
    p.items.push_back({"i2", "Single", "text", {}, Slide{"", R"({"title":"S"})"}, R"({"slide":{"title":"S"}})"});
    ServicePlan empty = plan("p2");
    ASSERT_TRUE(repo->save({p, empty}, std::string("p2")));
    EXPECT_EQ(table(), (std::vector<std::string>{
                           R"(p1|0|{"Zeta":true,"color":"blue","date":"2025-01-05","id":"p1","items":[{"id":"i1","module":"songs","note":[1,{"a":1,"b":2}],"slides":[{"background":{"type":"image","value":"x"},"id":"s1","title":"A"}],"title":"Song"},{"id":"i2","module":"text","slide":{"title":"S"},"title":"Single"}],"title":"Утро"})",
                           R"(p2|1|{"date":"2025-01-05","id":"p2","items":[],"title":"Title"})"}));
    // Title and date are also stored in columns of their own beside the payload.
    EXPECT_EQ(raw().rows("SELECT title, date FROM plans WHERE id = 'p1'"), std::vector<std::string>{"Утро|2025-01-05"});

    // Read back, every text is in its sorted compact form and the single slide is decoded again.
    auto loaded = repo->load();
    ASSERT_EQ(loaded.plans.size(), 2u);
    const auto& items = loaded.plans[0].items;
    EXPECT_EQ(items[0].slides[0].payload, R"({"background":{"type":"image","value":"x"},"id":"s1","title":"A"})");
    EXPECT_EQ(items[0].extra, R"({"note":[1,{"a":1,"b":2}]})");
    EXPECT_EQ(items[1].slide, (Slide{"", R"({"title":"S"})"}));
    EXPECT_TRUE(items[1].slides.empty());
    EXPECT_EQ(loaded.plans[0].extra, R"({"Zeta":true,"color":"blue"})");
    EXPECT_EQ(loaded.plans[1], empty);
    EXPECT_EQ(loaded.active_id, "p2");
}

TEST_F(PlanStorage, OrderAndActivePlanSurviveAReopen) {
    // "b" goes first so that an order by id would be noticed.
    ASSERT_TRUE(repo->save({plan("b"), plan("a")}, std::string("a")));
    reopen();
    auto loaded = repo->load();
    EXPECT_EQ(loaded.plans, (std::vector<ServicePlan>{plan("b"), plan("a")}));
    EXPECT_EQ(loaded.active_id, "a");

    ASSERT_TRUE(repo->save({plan("b")}, std::nullopt));
    // Saving without an active plan removes the meta row and does not leave the old id behind.
    EXPECT_TRUE(raw().rows("SELECT value FROM meta WHERE key = 'active_plan_id'").empty());
    reopen();
    EXPECT_EQ(repo->load().active_id, std::nullopt);

    // A stale active id is handed on as stored; the service falls back.
    raw().exec("INSERT INTO meta (key, value) VALUES ('active_plan_id', 'gone')");
    EXPECT_EQ(repo->load().active_id, "gone");
}

TEST_F(PlanStorage, HowStoredRowsDecode) {
    struct Case {
        const char* payload;
        std::optional<ServicePlan> want;  // none: the row does not decode
    };
    // The expected id is empty although the row's id column says "row": the id is taken from the
    // payload alone.
    auto with_item = [](PlanItem item) {
        ServicePlan p{"", "T", "", {std::move(item)}, "{}"};
        return p;
    };
    // A missing field gets an empty default, while one of the wrong type, null included, costs the
    // whole row. There are two exceptions. A "slide" that is not an object stays in the item's
    // extra, and a slide's numeric id reads as "" while its payload keeps the 3. Unknown keys,
    // even one called "extra", end up inside extra.
    const std::vector<Case> cases = {
        {"{oops", std::nullopt},
        {"[1,2]", std::nullopt},
        {"null", std::nullopt},
        {R"({"title":"Only"})", ServicePlan{"", "Only", "", {}, "{}"}},
        {R"({"id":"other","title":"T"})", ServicePlan{"other", "T", "", {}, "{}"}},
        {R"({"title":5})", std::nullopt},
        {R"({"title":"T","date":null})", std::nullopt},
        {R"({"title":"T","items":{}})", std::nullopt},
        {R"({"title":"T","items":["x"]})", std::nullopt},
        {R"({"title":"T","items":[{"slides":["text"]}]})", std::nullopt},
        {R"({"title":"T","items":[{"module":7}]})", std::nullopt},
        {R"({"title":"T","items":[{"slide":5}]})", with_item({"", "", "", {}, std::nullopt, R"({"slide":5})"})},
        {R"({"title":"T","items":[{"slides":[{"id":3,"title":"x"}]}]})",
         with_item({"", "", "", {Slide{"", R"({"id":3,"title":"x"})"}}, std::nullopt, "{}"})},
        {R"({"title":"T","extra":{"b":1,"a":2}})", ServicePlan{"", "T", "", {}, R"({"extra":{"a":2,"b":1}})"}},
    };
    for (const auto& c : cases) {
        // Every case reuses the id "row", so the previous one has to go first.
        raw().exec("DELETE FROM plans");
        insert_row("row", 0, c.payload);
        auto loaded = repo->load();
        if (c.want) {
            ASSERT_EQ(loaded.plans.size(), 1u) << c.payload;
            EXPECT_EQ(loaded.plans[0], *c.want) << c.payload;
        } else {
            EXPECT_TRUE(loaded.plans.empty()) << c.payload;
        }
    }
}

TEST_F(PlanStorage, RowsThatDoNotDecodeAreKeptUntilAPlanTakesTheirId) {
    // Two of the three rows cannot be used: one is not JSON, the other is JSON but not an object.
    insert_row("broken", 0, "{oops");
    insert_row("good", 1, R"({"id":"good","title":"Good"})");
    insert_row("array", 2, "[1]");
    auto loaded = repo->load();
    ASSERT_EQ(loaded.plans.size(), 1u);

    // Saved after the plans, their payload text untouched.
    ASSERT_TRUE(repo->save({plan("new"), loaded.plans[0]}, std::string("new")));
    // The kept rows move from positions 0 and 2 to 2 and 3, in their old relative order. The good
    // row is rewritten in full, gaining an empty date and items.
    EXPECT_EQ(table(), (std::vector<std::string>{
                           R"(new|0|{"date":"2025-01-05","id":"new","items":[],"title":"Title"})",
                           R"(good|1|{"date":"","id":"good","items":[],"title":"Good"})", "broken|2|{oops", "array|3|[1]"}));

    // A plan with the id of a kept row takes its place; the other stays.
    ASSERT_TRUE(repo->save({plan("broken")}, std::string("broken")));
    EXPECT_EQ(table(), (std::vector<std::string>{R"(broken|0|{"date":"2025-01-05","id":"broken","items":[],"title":"Title"})",
                                                 "array|1|[1]"}));
    // Even an empty list keeps the unreadable row, now renumbered from 1 to 0.
    ASSERT_TRUE(repo->save({}, std::nullopt));
    EXPECT_EQ(table(), std::vector<std::string>{"array|0|[1]"});

    // Rows removed behind the repository's back (the test reset's wipe) are not brought back.
    storage->wipe();
    // The save has to go by what the table holds now; rows remembered from the earlier load would
    // put "array" back.
    ASSERT_TRUE(repo->save({plan("demo")}, std::string("demo")));
    EXPECT_EQ(raw().rows("SELECT id FROM plans"), std::vector<std::string>{"demo"});
}

// Rows "a" and "b" both claim "x" in their payloads, so the second gets a new id. Row "c" claims
// "kept", which an undecodable row already holds in its id column, so it is renamed as well. The
// first holder keeps its id.
TEST_F(PlanStorage, RepeatedIdsAreGivenFreshOnes) {
    insert_row("a", 0, R"({"id":"x","title":"First"})");
    insert_row("b", 1, R"({"id":"x","title":"Second"})");
    insert_row("kept", 2, "not json");
    insert_row("c", 3, R"({"id":"kept","title":"Third"})");
    auto loaded = repo->load();
    ASSERT_EQ(loaded.plans.size(), 3u);
    EXPECT_EQ(loaded.plans[0].id, "x");
    EXPECT_EQ(loaded.plans[1].id, "plan-uuid-1");
    EXPECT_EQ(loaded.plans[2].id, "plan-uuid-2") << "the id of a kept row is taken too";
    // The renamed plans must be storable next to the kept row, which still has its own id.
    ASSERT_TRUE(repo->save(loaded.plans, std::string("x"))) << "no clash on the table's key";
    EXPECT_EQ(raw().rows("SELECT id FROM plans ORDER BY position"),
              (std::vector<std::string>{"x", "plan-uuid-1", "plan-uuid-2", "kept"}));
}

TEST_F(PlanStorage, AFailedSaveIsReportedAndChangesNothing) {
    ASSERT_TRUE(repo->save({plan("keep")}, std::string("keep")));
    // The trigger blocks inserts but not deletes. If the save removes old rows before writing new
    // ones, just a rollback of the whole save can leave "keep" in place.
    raw().exec("CREATE TRIGGER frozen BEFORE INSERT ON plans BEGIN SELECT RAISE(ABORT, 'plans are frozen'); END");
    auto saved = repo->save({plan("a"), plan("b")}, std::string("a"));
    ASSERT_FALSE(saved);
    // The message raised by the database is handed on unchanged.
    EXPECT_EQ(saved.error(), "plans are frozen");
    EXPECT_EQ(raw().rows("SELECT id FROM plans"), std::vector<std::string>{"keep"});
    // The active id belongs to the same all-or-nothing save as the rows.
    EXPECT_EQ(raw().rows("SELECT value FROM meta WHERE key = 'active_plan_id'"), std::vector<std::string>{"keep"});
}

TEST_F(PlanStorage, ATableThatCannotBeReadIsNotWrittenOver) {
    insert_row("mine", 0, R"({"id":"mine","title":"Mine"})");
    // A blob in the title column makes reading the table fail, which is different from a payload
    // that does not decode.
    raw().exec("INSERT INTO plans (id, title, date, position, payload) VALUES ('bad', x'00ff', 'D', 1, 'null')");
    // One such row empties the whole result, although "mine" would decode. An empty load therefore
    // does not prove an empty table, and a save that trusted it would wipe both rows.
    EXPECT_TRUE(repo->load().plans.empty());

    auto refused = repo->save({plan("new")}, std::string("new"));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("not written over"), std::string::npos) << refused.error();
    EXPECT_EQ(raw().rows("SELECT id FROM plans ORDER BY position"), (std::vector<std::string>{"mine", "bad"}));

    // Once the table reads, its rows are kept after the plans of this process.
    raw().exec("UPDATE plans SET title = 'Bad' WHERE id = 'bad'");
    // No load comes in between, so the save itself looks at the table again. "mine" was never
    // handed to the caller and is kept like an unreadable row: its payload stays short, without
    // the date and items a rewrite would add.
    ASSERT_TRUE(repo->save({plan("new")}, std::string("new")));
    EXPECT_EQ(raw().rows("SELECT id, payload FROM plans ORDER BY position"),
              (std::vector<std::string>{R"(new|{"date":"2025-01-05","id":"new","items":[],"title":"Title"})",
                                        R"(mine|{"id":"mine","title":"Mine"})", "bad|null"}));
}

TEST_F(PlanStorage, WithoutAStorageNothingIsKept) {
    StoragePlanRepository none(nullptr, std::make_shared<CountingIds>());
    // A save still reports success, so callers need no special case for running without a
    // database.
    EXPECT_TRUE(none.save({plan("a")}, std::string("a")));
    auto loaded = none.load();
    EXPECT_TRUE(loaded.plans.empty());
    EXPECT_EQ(loaded.active_id, std::nullopt);
}

// The plans service over the real store: initial plans seed a store whose rows all fail to
// decode, and those rows stay.
TEST_F(PlanStorage, InitialPlansSeedAStoreOfUnreadableRowsWithoutDroppingThem) {
    class NoEvents final : public app::EventPublisher {
        void publish(const app::DomainEvent&) override {}
    };
    class NoRevision final : public app::ContentRevision {
        std::uint64_t revision() const override { return 0; }
        void bump() override {}
    };
    insert_row("damaged", 0, "{oops");
    // The service takes shared ownership, which the fixture's unique_ptr cannot give, so a second
    // repository is set up on the same storage.
    auto shared_repo = std::make_shared<StoragePlanRepository>(storage, std::make_shared<CountingIds>());
    app::liturgy::LiturgyService service(shared_repo, std::make_shared<CountingIds>(), std::make_shared<NoEvents>(),
                                         std::make_shared<NoRevision>(), {plan("demo")});
    // The damaged row yields no plans, so the service starts from the demo plan and makes it
    // active.
    EXPECT_EQ(service.snapshot().active_id, "demo");
    // The seeding was stored as well: the demo plan takes position 0 and the damaged row moves to
    // 1 with its text unchanged.
    EXPECT_EQ(table(), (std::vector<std::string>{R"(demo|0|{"date":"2025-01-05","id":"demo","items":[],"title":"Title"})",
                                                 "damaged|1|{oops"}));
}

}  // namespace
}  // namespace orvane::infra::liturgy
