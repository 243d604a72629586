#pragma once
// The statements through which the song writer puts rows into a collection file. Files come from
// outside and their schema is never changed, so a row is a list of the columns the file has
// (probed with table_columns) and the statement is built from that list. Table and column names
// are never quoted: they come only from the writer's own fixed names, never from input.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "application/shared/expected.hpp"
#include "application/songbook/model.hpp"

struct sqlite3;

namespace orvane::infra::songbook {

// NULL, INTEGER, REAL or TEXT.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

struct ColumnValue {
    std::string name;
    SqlValue value;
};
// In statement order, which is also the order of the numbered parameters.
using ColumnList = std::vector<ColumnValue>;

// "INSERT INTO songs (number, title) VALUES (?1, ?2)"
std::string insert_sql(std::string_view table, const ColumnList& columns);
// "UPDATE songs SET title = ?1, key = ?2 WHERE id = ?3"
std::string update_sql(std::string_view table, const ColumnList& columns);

// The new row's id; "Songbook insert failed: {}".
app::Expected<std::int64_t, app::songbook::WriteError> insert_row(sqlite3* db, std::string_view table,
                                                                 const ColumnList& columns);
// "Songbook update failed: {}".
app::Expected<app::Done, app::songbook::WriteError> update_row(sqlite3* db, std::string_view table,
                                                              std::int64_t row_id, const ColumnList& columns);
// One statement with positional parameters; "Songbook write failed: {}".
app::Expected<app::Done, app::songbook::WriteError> execute(sqlite3* db, std::string_view sql,
                                                           const std::vector<SqlValue>& params);

}  // namespace orvane::infra::songbook
