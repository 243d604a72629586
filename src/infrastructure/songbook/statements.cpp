/*
 * Builds one INSERT or UPDATE from a list of columns, or takes ready SQL, and runs it once on the
 * caller's connection. Parameters are numbered from 1 in list order and bound in that same order,
 * so the SQL and the values must come from the same list. The row functions open no transaction,
 * so a caller that needs several rows written together holds one around the calls. The database's
 * message comes back as a WriteError.
 */
#include "infrastructure/songbook/statements.hpp"

#include "domain/shared/overloaded.hpp"
#include "infrastructure/sqlite/outside_database.hpp"

namespace orvane::infra::songbook {

using app::songbook::WriteError;
using sqlite::Statement;

namespace {

bool bind_value(Statement& st, int index, const SqlValue& value) {
    return std::visit(domain::Overloaded{
                          [&](std::monostate) { return st.bind_null(index); },
                          [&](std::int64_t v) { return st.bind(index, v); },
                          [&](double v) { return st.bind(index, v); },
                          [&](const std::string& v) { return st.bind(index, std::string_view(v)); },
                      },
                      value);
}

// Prepares, binds in order and runs once; the database's message on any failure.
app::Expected<app::Done, std::string> run_once(sqlite3* db, std::string_view sql, const std::vector<const SqlValue*>& values) {
    auto st = Statement::prepare(db, sql);
    if (!st) return app::fail(st.error().message);
    // SQLite counts parameters from 1, so values[0] is bound to ?1.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!bind_value(*st, static_cast<int>(i + 1), *values[i])) return app::fail(st->error().message);
    // A returned row counts as success too, but nothing reads it.
    if (st->step() == Statement::Step::Failed) return app::fail(st->error().message);
    return app::Done{};
}

// The pointers lead into `columns`, which must outlive the result and stay unchanged. The spare
// slot is for the row id that update_row appends.
std::vector<const SqlValue*> values_of(const ColumnList& columns) {
    std::vector<const SqlValue*> out;
    out.reserve(columns.size() + 1);
    for (const auto& c : columns) out.push_back(&c.value);
    return out;
}

}  // namespace

std::string insert_sql(std::string_view table, const ColumnList& columns) {
    std::string names, marks;
    // Needs at least one column: SQLite has no "() VALUES ()" form, so an empty list fails at
    // prepare.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) {
            names += ", ";
            marks += ", ";
        }
        names += columns[i].name;
        marks += "?" + std::to_string(i + 1);
    }
    return "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + marks + ")";
}

std::string update_sql(std::string_view table, const ColumnList& columns) {
    std::string sets;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) sets += ", ";
        sets += columns[i].name + " = ?" + std::to_string(i + 1);
    }
    // The id takes the number after the last column, ?3 for two columns, so its value must be
    // bound last.
    return "UPDATE " + std::string(table) + " SET " + sets + " WHERE id = ?" + std::to_string(columns.size() + 1);
}

app::Expected<std::int64_t, WriteError> insert_row(sqlite3* db, std::string_view table, const ColumnList& columns) {
    auto done = run_once(db, insert_sql(table, columns), values_of(columns));
    if (!done) return app::fail(WriteError::failed("Songbook insert failed: " + done.error()));
    // SQLite keeps this per connection, so it must be read before another insert runs on `db`.
    return sqlite::last_insert_rowid(db);
}

app::Expected<app::Done, WriteError> update_row(sqlite3* db, std::string_view table, std::int64_t row_id,
                                                const ColumnList& columns) {
    SqlValue id = row_id;
    auto values = values_of(columns);
    values.push_back(&id);
    // An id that matches no row still succeeds, because an UPDATE that changes nothing is no error
    // in SQLite.
    auto done = run_once(db, update_sql(table, columns), values);
    if (!done) return app::fail(WriteError::failed("Songbook update failed: " + done.error()));
    return app::Done{};
}

app::Expected<app::Done, WriteError> execute(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params) {
    std::vector<const SqlValue*> values;
    for (const auto& p : params) values.push_back(&p);
    auto done = run_once(db, sql, values);
    if (!done) return app::fail(WriteError::failed("Songbook write failed: " + done.error()));
    return app::Done{};
}

}  // namespace orvane::infra::songbook
