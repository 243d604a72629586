/*
 * Checks how a SQLite file is opened through open_outside_database and read through Statement. The
 * connection creates no missing file, is read-only unless ReadWrite is asked for, and refuses
 * certain functions when a view in the file calls them. The column getters convert nothing: a
 * value of another type gives nullopt. Refusals are compared as text, through a helper that
 * returns either the first value or the error.
 */
#include "infrastructure/sqlite/outside_database.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "infrastructure/temp_dir.hpp"
#include "support/songbook_files.hpp"

namespace orvane::infra::sqlite {
namespace {

namespace fs = std::filesystem;

// The first value of the query, or the error text prefixed with "error: ".
std::string first_value(sqlite3* db, const std::string& sql) {
    auto st = Statement::prepare(db, sql);
    if (!st) return "error: " + st.error().message;
    // Anything but a row counts as an error, so a query passed here has to return at least one.
    if (st->step() != Statement::Step::Row) return "error: " + st->error().message;
    return st->text(0).value_or("<not text>");
}

TEST(OutsideDatabase, NeverCreatesAMissingFile) {
    test::TempDir dir;
    // ReadWrite is the case to watch, because SQLite's create flag goes together with read-write
    // access.
    for (auto access : {Access::ReadOnly, Access::ReadWrite}) {
        auto opened = open_outside_database(dir / "missing.sng.sqlite3", access);
        EXPECT_FALSE(opened);
        EXPECT_FALSE(fs::exists(dir / "missing.sng.sqlite3"));
    }
}

TEST(OutsideDatabase, ReadsButRefusesWritesAndUnsafeSchemaCode) {
    test::TempDir dir;
    auto file = dir / "x.sng.sqlite3";
    // SQLite does not run a view when it is created, so both views can be written. The call of
    // fts5_source_id is refused only once the view is selected from.
    test::run_sql(file, "CREATE TABLE s (v TEXT); INSERT INTO s VALUES ('ok');"
                        "CREATE VIEW unsafe AS SELECT fts5_source_id() AS v FROM s;"
                        "CREATE VIEW innocuous AS SELECT upper(v) AS v FROM s;");
    auto db = open_outside_database(file);
    ASSERT_TRUE(db) << db.error().message;
    EXPECT_EQ(first_value(db->get(), "SELECT v FROM s"), "ok");
    EXPECT_EQ(first_value(db->get(), "SELECT v FROM innocuous"), "OK");
    EXPECT_EQ(first_value(db->get(), "SELECT v FROM unsafe"), "error: unsafe use of fts5_source_id()");
    // RETURNING makes a successful insert give a row, so a write that got through would show up as
    // "no" and not as an error.
    EXPECT_EQ(first_value(db->get(), "INSERT INTO s VALUES ('no') RETURNING v"),
              "error: attempt to write a readonly database");
    // The two-argument form would let the file's SQL install a tokenizer from a raw pointer.
    EXPECT_TRUE(first_value(db->get(), "SELECT fts3_tokenizer('evil', x'0000000000000000')").starts_with("error: "));
    // Only the prefix is compared, because the wording depends on how SQLite was built.
    EXPECT_TRUE(first_value(db->get(), "SELECT load_extension('/nonexistent')").starts_with("error: "));
}

TEST(OutsideDatabase, ReadsAWalModeFile) {
    test::TempDir dir;
    auto file = dir / "wal.sng.sqlite3";
    test::run_sql(file, "PRAGMA journal_mode = WAL; CREATE TABLE s (v TEXT); INSERT INTO s VALUES ('wal');");
    auto db = open_outside_database(file);
    ASSERT_TRUE(db);
    EXPECT_EQ(first_value(db->get(), "SELECT v FROM s"), "wal");
}

TEST(OutsideDatabase, StrictColumnTypes) {
    test::TempDir dir;
    auto file = dir / "t.sqlite3";
    // Without declared types each value keeps the type it was written with, so '1' stays text. The
    // cast marks the bytes FF 41 as text without checking that they are valid UTF-8.
    test::run_sql(file, "CREATE TABLE t (a, b, c, d);"
                        "INSERT INTO t VALUES (1, 'text', NULL, CAST(x'FF41' AS TEXT));"
                        "INSERT INTO t VALUES ('1', 2, 2.5, x'41');");
    auto db = open_outside_database(file);
    ASSERT_TRUE(db);
    // The two steps below expect the rows in the order of insertion, which only the ORDER BY
    // guarantees.
    auto st = Statement::prepare(db->get(), "SELECT a, b, c, d FROM t ORDER BY rowid");
    ASSERT_TRUE(st);
    ASSERT_EQ(st->step(), Statement::Step::Row);
    EXPECT_EQ(st->integer(0), 1);
    EXPECT_EQ(st->text(1), "text");
    // Three outcomes need two optionals: the outer one is empty for a wrong type, the inner one
    // for NULL. Here the outer is set and the inner empty.
    EXPECT_EQ(st->nullable_text(2), std::optional<std::optional<std::string>>(std::optional<std::string>{}));
    EXPECT_EQ(st->text(3), std::nullopt);  // not UTF-8
    EXPECT_EQ(st->text(2), std::nullopt);  // NULL where text is required
    ASSERT_EQ(st->step(), Statement::Step::Row);
    EXPECT_EQ(st->integer(0), std::nullopt);  // text that looks like a number
    EXPECT_EQ(st->text(1), std::nullopt);     // a number where text is read
    // 2.5 is a real, so the outer optional is empty; the value is neither taken for NULL nor cut
    // to 2.
    EXPECT_EQ(st->nullable_integer(2), std::nullopt);
    EXPECT_EQ(st->text(3), std::nullopt);  // a blob
    EXPECT_EQ(st->step(), Statement::Step::Done);
}

}  // namespace
}  // namespace orvane::infra::sqlite
