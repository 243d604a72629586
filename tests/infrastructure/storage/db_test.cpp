/*
 * Exercises Storage against a real database in a temporary folder: opening, saving and loading
 * plans and history, clearing, wiping and reopening. The tests write through Storage and look at
 * the tables over a second connection, or plant damaged rows over that connection and load them
 * through Storage. Plans and history have a table each, while meta holds the schema version and
 * the id of the active plan. Each test starts with a new database.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/raw_db.hpp"
#include "infrastructure/storage/storage.hpp"
#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::storage {
namespace {

using nlohmann::json;
using test::RawDb;
using test::TempDir;

class HostDatabase : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }
    // The old Storage is released before the file is opened again; a plain assignment would let
    // both exist for a moment.
    void reopen() {
        storage.reset();
        auto opened = Storage::open(dir.path());
        // When this fails during SetUp, gtest skips the test body, which would otherwise use a
        // null storage.
        ASSERT_TRUE(opened) << opened.error().message;
        storage = *opened;
    }
    // Each call opens a new connection, which sees only what Storage has committed.
    RawDb raw() { return RawDb(dir / kDatabaseFile); }

    TempDir dir;
    std::shared_ptr<Storage> storage;
};

TEST_F(HostDatabase, OpenCreatesTheSchemaInWalModeAndRecordsTheVersion) {
    auto db = raw();
    // The filter leaves out SQLite's own tables, such as sqlite_sequence, which appears once a
    // table uses AUTOINCREMENT.
    EXPECT_EQ(db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
              (std::vector<std::string>{"history", "meta", "plans"}));
    EXPECT_EQ(db.rows("SELECT name FROM pragma_table_info('plans')"),
              (std::vector<std::string>{"id", "title", "date", "position", "payload"}));
    EXPECT_EQ(db.rows("SELECT name FROM pragma_table_info('history')"),
              (std::vector<std::string>{"id", "timestamp", "slide"}));
    EXPECT_EQ(db.rows("SELECT key, value FROM meta"), std::vector<std::string>{"schema_version|1"});
    // WAL mode is stored in the file, so this separate connection reports it as well.
    EXPECT_EQ(db.rows("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

TEST_F(HostDatabase, OpenFailsWhenTheDataDirectoryCannotBeCreated) {
    test::write_file(dir / "file", "x");
    auto path = dir / "file/data";
    auto opened = Storage::open(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, SQLITE_CANTOPEN);
    EXPECT_TRUE(opened.error().message.starts_with("cannot create data dir " + path.string() + ": "))
        << opened.error().message;
    // Error 20 is ENOTDIR on Linux: the parent is a regular file, so no folder can be made under
    // it.
    EXPECT_TRUE(opened.error().message.ends_with(" (os error 20)"))
        << opened.error().message;
}

TEST_F(HostDatabase, OpenFailsOnAFileThatIsNotADatabase) {
    TempDir other;
    // The content lacks the SQLite header. SQLite looks at the header on the first read and not in
    // sqlite3_open, so this code shows that open goes on to read the file.
    test::write_file(other / kDatabaseFile, std::string(4096, 'x'));
    auto opened = Storage::open(other.path());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, SQLITE_NOTADB);
}

TEST_F(HostDatabase, PlansKeepTheirListOrderAndActiveId) {
    // Plan b comes first although its id and its date are the later ones, so sorting by either
    // would swap the two.
    std::vector<StoredPlan> plans = {{"b", "B", "2024-05-02", json{{"items", json::array()}}},
                                     {"a", "A", "2024-05-01", json{{"k", 1}}}};
    ASSERT_TRUE(storage->save_plans(plans, std::string("a")));
    auto loaded = storage->load_plans();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->plans.size(), 2u);
    EXPECT_EQ(loaded->plans[0].id, "b");
    EXPECT_EQ(loaded->plans[1].payload, (json{{"k", 1}}));
    EXPECT_EQ(loaded->active_id, "a");
    EXPECT_EQ(raw().rows("SELECT id, position, payload FROM plans ORDER BY position"),
              (std::vector<std::string>{R"(b|0|{"items":[]})", R"(a|1|{"k":1})"}));

    // A save replaces the whole list: plan b disappears, and nullopt clears the stored active id.
    ASSERT_TRUE(storage->save_plans({plans[1]}, std::nullopt));
    loaded = storage->load_plans();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->plans.size(), 1u);
    EXPECT_EQ(loaded->active_id, std::nullopt);
}

TEST_F(HostDatabase, FailedPlanSaveChangesNothing) {
    // The state that has to survive the failed save below.
    ASSERT_TRUE(storage->save_plans({{"keep", "K", "d", nullptr}}, std::string("keep")));
    // Two plans with one id break the primary key halfway through the transaction.
    auto failed = storage->save_plans({{"x", "X", "d", nullptr}, {"x", "Y", "d", nullptr}}, std::nullopt);
    ASSERT_FALSE(failed);
    // This is SQLite's extended result code, which tells a repeated id from other broken
    // constraints.
    EXPECT_EQ(failed.error().code, SQLITE_CONSTRAINT_PRIMARYKEY);
    auto loaded = storage->load_plans();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->plans.size(), 1u);
    EXPECT_EQ(loaded->plans[0].id, "keep");
    // The active id sits in meta and the plans in their own table, so one transaction must cover
    // both for the old pair to survive together.
    EXPECT_EQ(loaded->active_id, "keep");
}

TEST_F(HostDatabase, DamagedPayloadLoadsAsNullButAColumnOfTheWrongKindFailsTheLoad) {
    // Text that is not JSON costs only the payload; the title and the other columns of the row
    // still load.
    raw().exec("INSERT INTO plans (id, title, date, position, payload) VALUES ('p', 'T', 'D', 0, '{oops')");
    auto loaded = storage->load_plans();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->plans.size(), 1u);
    EXPECT_EQ(loaded->plans[0].title, "T");
    EXPECT_TRUE(loaded->plans[0].payload.is_null());

    // SQLite does not convert a blob to text, so the title of this row has the wrong type. The
    // whole load fails, including plan p, which loaded a moment ago.
    raw().exec("INSERT INTO plans (id, title, date, position, payload) VALUES ('q', x'00ff', 'D', 1, 'null')");
    EXPECT_FALSE(storage->load_plans());
}

TEST_F(HostDatabase, HistoryKeepsTheNewest200NewestFirst) {
    for (std::uint64_t i = 1; i <= 201; ++i) ASSERT_TRUE(storage->push_history(i, json{{"n", i}}));
    auto history = storage->load_history();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 200u);
    // With 201 entries only the oldest is dropped, so the timestamps run from 201 down to 2.
    EXPECT_EQ(history->front().timestamp, 201u);
    EXPECT_EQ(history->back().timestamp, 2u);
    EXPECT_EQ(history->front().slide, (json{{"n", 201}}));
    // The surplus row is deleted from the table, not merely left out of the result.
    EXPECT_EQ(raw().rows("SELECT COUNT(*) FROM history"), std::vector<std::string>{"200"});
}

TEST_F(HostDatabase, DamagedHistoryRowsLoadWithDefaults) {
    raw().exec("INSERT INTO history (timestamp, slide) VALUES (-5, 'not json')");
    auto history = storage->load_history();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 1u);
    // A negative timestamp loads as 0; a plain conversion to an unsigned type would turn -5 into a
    // huge number.
    EXPECT_EQ(history->front().timestamp, 0u);
    EXPECT_TRUE(history->front().slide.is_null());
}

TEST_F(HostDatabase, ClearHistoryNeverReusesIds) {
    ASSERT_TRUE(storage->push_history(1, "a"));
    ASSERT_TRUE(storage->clear_history());
    EXPECT_TRUE(storage->load_history()->empty());
    ASSERT_TRUE(storage->push_history(2, "b"));
    // In an emptied table SQLite would by default start again at 1. Id 2 shows that the counter
    // outlives the clearing.
    EXPECT_EQ(raw().rows("SELECT id FROM history"), std::vector<std::string>{"2"});
}

TEST_F(HostDatabase, WipeEmptiesTheTablesAndRecordsTheVersionAgain) {
    ASSERT_TRUE(storage->save_plans({{"p", "P", "d", nullptr}}, std::string("p")));
    ASSERT_TRUE(storage->push_history(1, "s"));
    storage->wipe();
    auto db = raw();
    // The active id saved above is gone as well, and only the version row is written again.
    EXPECT_EQ(db.rows("SELECT key, value FROM meta"), std::vector<std::string>{"schema_version|1"});
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM plans"), std::vector<std::string>{"0"});
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM history"), std::vector<std::string>{"0"});
}

TEST_F(HostDatabase, ReopeningKeepsEveryRow) {
    ASSERT_TRUE(storage->save_plans({{"p", "P", "d", json{{"x", 1}}}}, std::string("p")));
    ASSERT_TRUE(storage->push_history(7, "s"));
    // From here on a new Storage answers, so only what reached the file counts.
    reopen();
    auto plans = storage->load_plans();
    ASSERT_TRUE(plans);
    EXPECT_EQ(plans->plans.size(), 1u);
    EXPECT_EQ(plans->active_id, "p");
    EXPECT_EQ(storage->load_history()->size(), 1u);
    // The two rows are the schema version and the active id; opening a second time has not added
    // another version row.
    EXPECT_EQ(raw().rows("SELECT COUNT(*) FROM meta"), std::vector<std::string>{"2"});
}

}  // namespace
}  // namespace orvane::infra::storage
