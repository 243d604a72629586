/*
 * Checks the SQL text that insert_sql and update_sql build from a column list, then runs
 * insert_row, update_row and execute on a real table. Values are bound to numbered placeholders in
 * the order of the list, and a failure carries a prefix naming the kind of write, followed by
 * SQLite's own message.
 */
#include "infrastructure/songbook/statements.hpp"

#include <gtest/gtest.h>

#include "infrastructure/songbook/queries.hpp"
#include "infrastructure/sqlite/outside_database.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/raw_db.hpp"
#include "support/songbook_files.hpp"

namespace orvane::infra::songbook {
namespace {

TEST(SongbookStatements, AreBuiltFromTheColumnList) {
    EXPECT_EQ(insert_sql("songs", {{"number", std::string("1")}, {"sort_number", 1.0}, {"title", std::string("t")}}),
              "INSERT INTO songs (number, sort_number, title) VALUES (?1, ?2, ?3)");
    // The row id takes the placeholder after the last column, so two columns put it at ?3.
    EXPECT_EQ(update_sql("songs", {{"title", std::string("t")}, {"key", SqlValue()}}),
              "UPDATE songs SET title = ?1, key = ?2 WHERE id = ?3");
}

TEST(SongbookStatements, BindEveryKindAndReportFailuresWithTheirPrefix) {
    test::TempDir dir;
    auto file = dir / "t.db";
    // Columns a to d have no declared type, so SQLite converts nothing and the final query shows
    // each value as it was bound.
    test::run_sql(file, "CREATE TABLE t (id INTEGER PRIMARY KEY, a, b, c, d);");
    auto db = sqlite::open_outside_database(file, sqlite::Access::ReadWrite);
    ASSERT_TRUE(db);
    auto id = insert_row(db->get(), "t", {{"a", SqlValue()}, {"b", std::int64_t{7}}, {"c", 2.5}, {"d", std::string("x")}});
    ASSERT_TRUE(id);
    ASSERT_TRUE(update_row(db->get(), "t", id.value(), {{"d", std::string("y")}}));
    // A missing table gives an empty column list and not an error.
    EXPECT_TRUE(table_columns(db->get(), "missing").empty());
    EXPECT_EQ(insert_row(db->get(), "t", {{"zz", std::int64_t{1}}}).error().message,
              "Songbook insert failed: table t has no column named zz");
    EXPECT_EQ(update_row(db->get(), "t", 1, {{"zz", std::int64_t{1}}}).error().message,
              "Songbook update failed: no such column: zz");
    EXPECT_EQ(execute(db->get(), "DELETE FROM missing WHERE id = ?1", {std::int64_t{1}}).error().message,
              "Songbook write failed: no such table: missing");
    db->reset();
    // Only d differs from the inserted row, since an update touches just the columns it lists.
    EXPECT_EQ(test::RawDb(file).rows("SELECT typeof(a), b, c, d FROM t"), std::vector<std::string>{"null|7|2.5|y"});
}

}  // namespace
}  // namespace orvane::infra::songbook
