/*
 * Keeps plans, slide history and key-value metadata in one SQLite database. `open` prepares the
 * connection; the other functions work on it and hand the first error back as a DbResult.
 * Statement wraps a prepared statement, either its own or one borrowed from a StatementCache.
 * Transaction and SyncedCommits undo their effect in their destructors, so the order of
 * declaration matters: statements are released first, then an unfinished transaction is rolled
 * back, then the sync level is restored.
 */
#include "infrastructure/storage/db.hpp"

#include <sqlite3.h>

#include <limits>
#include <string_view>

#include "infrastructure/fs/utf8.hpp"
#include "infrastructure/json/json_text.hpp"
#include "infrastructure/json/raw_json.hpp"

namespace orvane::infra::storage {

// sqlite3_close_v2 accepts a connection that still has unfinalized statements and puts off the
// real close until they are gone.
void SqliteCloser::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }

namespace db {

// The header spells the code as a number without including sqlite3.h; the build stops here if the
// two differ.
static_assert(kCantOpen == SQLITE_CANTOPEN);

namespace {

// Runs at every open, so each step must do no harm to a database that already has its tables. WAL
// mode is stored in the file, but foreign_keys belongs to the connection and has to be set each
// time. IF NOT EXISTS leaves an existing table as it is, so a column added here does not reach
// databases made earlier.
constexpr const char* kSchema =
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA foreign_keys = ON;\n"
    "CREATE TABLE IF NOT EXISTS meta (\n"
    "    key TEXT PRIMARY KEY,\n"
    "    value TEXT NOT NULL\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS history (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    timestamp INTEGER NOT NULL,\n"
    "    slide TEXT NOT NULL\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS plans (\n"
    "    id TEXT PRIMARY KEY,\n"
    "    title TEXT NOT NULL,\n"
    "    date TEXT NOT NULL,\n"
    "    position INTEGER NOT NULL DEFAULT 0,\n"
    "    payload TEXT NOT NULL\n"
    ");\n";

// "excluded" is the row the INSERT tried to add: storing "b" under a key that holds "a" leaves one
// row with "b".
constexpr const char* kUpsertMeta =
    "INSERT INTO meta (key, value) VALUES (?1, ?2)\n"
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kSelectMeta = "SELECT value FROM meta WHERE key = ?1";
constexpr const char* kDeleteMeta = "DELETE FROM meta WHERE key = ?1";
// The rowid settles the order of rows with equal positions; `replace_plans` itself numbers them 0,
// 1, 2 without repeats.
constexpr const char* kSelectPlans = "SELECT id, title, date, payload FROM plans ORDER BY position ASC, rowid ASC";
constexpr const char* kDeletePlans = "DELETE FROM plans";
constexpr const char* kInsertPlan =
    "INSERT INTO plans (id, title, date, position, payload)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5)";
// Newest means last inserted: ordering by id holds even when the clock was set back between two
// entries.
constexpr const char* kSelectHistory = "SELECT timestamp, slide FROM history ORDER BY id DESC LIMIT ?1";
constexpr const char* kInsertHistory = "INSERT INTO history (timestamp, slide) VALUES (?1, ?2)";
// Ids only grow, so the newest rows are those above the id that many rows down: one seek, where
// "NOT IN (the newest ids)" read the whole table at every entry.
constexpr const char* kTrimHistory =
    "DELETE FROM history WHERE id <= (\n"
    "SELECT id FROM history ORDER BY id DESC LIMIT 1 OFFSET ?1\n"
    ")";
constexpr const char* kClearHistory = "DELETE FROM history";
// Takes no lock yet; the first statement that reads or writes the database does.
constexpr const char* kBegin = "BEGIN DEFERRED";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";
// History entries, written at every slide put on air, are committed to the log without waiting
// for the disk; plans are committed with a sync, which carries earlier entries to the disk too.
// (The pragma takes effect when its statement is prepared, so it is never cached.)
constexpr const char* kSyncFull = "PRAGMA synchronous = FULL";
constexpr const char* kSyncNormal = "PRAGMA synchronous = NORMAL";
constexpr const char* kWipe = "DELETE FROM history; DELETE FROM plans; DELETE FROM meta;";

constexpr const char* kSchemaVersionKey = "schema_version";
constexpr const char* kActivePlanKey = "active_plan_id";

// Call it before anything else runs on the connection, because the next call replaces the code and
// message. The extended code keeps the basic one in its low 8 bits: a repeated primary key gives
// 1555, and 1555 & 255 is 19, the constraint error.
DbError error_of(sqlite3* db) { return {sqlite3_extended_errcode(db), sqlite3_errmsg(db)}; }

// Built by hand, because SQLite's column readers convert a value of another type and report no
// error.
DbError column_error(int column, const char* expected) {
    return {SQLITE_MISMATCH, "column " + std::to_string(column) + " is not " + expected};
}

// Finalizes a statement of its own; one borrowed from a StatementCache is only made ready again.
struct StatementFinalizer {
    bool borrowed = false;
    void operator()(sqlite3_stmt* stmt) const noexcept {
        if (!borrowed) {
            sqlite3_finalize(stmt);
            return;
        }
        // A reset alone keeps the bound values, so they are cleared too. `StatementCache::get`
        // relies on this and does no resetting itself.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// One prepared statement with positional parameters counted from 1.
class Statement {
public:
    static DbResult<Statement> prepare(sqlite3* db, const char* sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return app::fail(error_of(db));
        }
        return Statement(db, raw, false);
    }
    // Only one Statement at a time may borrow a given SQL text, since two would step and reset the
    // same sqlite3_stmt.
    static DbResult<Statement> cached(sqlite3* db, StatementCache& cache, const char* sql) {
        auto raw = cache.get(db, sql);
        if (!raw) return app::fail(std::move(raw.error()));
        return Statement(db, *raw, true);
    }

    DbResult<app::Done> bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so a caller may pass a temporary, as
        // `replace_plans` does with the payload.
        return check(sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT));
    }
    DbResult<app::Done> bind(int index, std::int64_t value) {
        return check(sqlite3_bind_int64(stmt_.get(), index, value));
    }

    // True while a row is there to read.
    DbResult<bool> step() {
        int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        return app::fail(error_of(db_));
    }

    // One step completes a statement that returns no rows; a row, if one came, would be ignored.
    DbResult<app::Done> run() {
        auto more = step();
        if (!more) return app::fail(more.error());
        return app::Done{};
    }

    // Ready to run again with new parameters.
    void reset() { sqlite3_reset(stmt_.get()); }

    // Columns count from 0, unlike parameters. The type is checked first, because
    // sqlite3_column_text would turn the integer 5 into "5" and hide the mismatch; NULL fails here
    // too. The length is asked for after the text, so it counts the bytes of the UTF-8 form, and a
    // NUL inside the value is kept.
    DbResult<std::string> text(int column) {
        if (sqlite3_column_type(stmt_.get(), column) != SQLITE_TEXT) return app::fail(column_error(column, "text"));
        auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
        std::string value(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)));
        if (!fs::is_valid_utf8(value)) return app::fail(column_error(column, "UTF-8 text"));
        return value;
    }

    // Without the type check NULL would read as 0 and the real number 2.7 as 2.
    DbResult<std::int64_t> integer(int column) {
        if (sqlite3_column_type(stmt_.get(), column) != SQLITE_INTEGER)
            return app::fail(column_error(column, "an integer"));
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt_.get(), column));
    }

private:
    Statement(sqlite3* db, sqlite3_stmt* stmt, bool borrowed) : db_(db), stmt_(stmt, StatementFinalizer{borrowed}) {}

    DbResult<app::Done> check(int rc) {
        if (rc != SQLITE_OK) return app::fail(error_of(db_));
        return app::Done{};
    }

    // Not owned: the connection must outlive the statement, which asks it for error details.
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> stmt_;
};

// Runs the statements of the text in turn and stops at the first failure.
DbResult<app::Done> exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return app::fail(error_of(db));
    return app::Done{};
}

// Leaves the enclosing function with the error, or goes on and drops the value. The do/while (0)
// makes it a single statement, so it can stand without braces before the else in `replace_plans`.
#define ORVANE_TRY(expr)                                  \
    do {                                                  \
        if (auto try_result = (expr); !try_result)        \
            return app::fail(std::move(try_result.error())); \
    } while (0)

DbResult<app::Done> upsert_meta(sqlite3* db, const char* key, std::string_view value) {
    auto stmt = Statement::prepare(db, kUpsertMeta);
    if (!stmt) return app::fail(stmt.error());
    ORVANE_TRY(stmt->bind(1, key));
    ORVANE_TRY(stmt->bind(2, value));
    return stmt->run();
}

DbResult<app::Done> delete_meta(sqlite3* db, const char* key) {
    auto stmt = Statement::prepare(db, kDeleteMeta);
    if (!stmt) return app::fail(stmt.error());
    ORVANE_TRY(stmt->bind(1, key));
    return stmt->run();
}

// The outer result reports a failed query and the inner optional a missing key, so a key never
// stored is not an error.
DbResult<std::optional<std::string>> select_meta(sqlite3* db, const char* key) {
    auto stmt = Statement::prepare(db, kSelectMeta);
    if (!stmt) return app::fail(stmt.error());
    ORVANE_TRY(stmt->bind(1, key));
    auto row = stmt->step();
    if (!row) return app::fail(row.error());
    if (!*row) return std::optional<std::string>();
    auto value = stmt->text(0);
    if (!value) return app::fail(value.error());
    return std::optional<std::string>(std::move(*value));
}

DbResult<app::Done> record_schema_version(sqlite3* db) { return upsert_meta(db, kSchemaVersionKey, kSchemaVersion); }

// While it lives, commits wait until the log is on the disk.
class SyncedCommits {
public:
    explicit SyncedCommits(sqlite3* db) : db_(db) {}
    SyncedCommits(const SyncedCommits&) = delete;
    SyncedCommits& operator=(const SyncedCommits&) = delete;
    ~SyncedCommits() {
        // NORMAL is the level `open` leaves the connection at. When `begin` failed, the level is
        // not touched.
        if (on_) (void)exec(db_, kSyncNormal);
    }
    DbResult<app::Done> begin() {
        ORVANE_TRY(exec(db_, kSyncFull));
        on_ = true;
        return app::Done{};
    }

private:
    sqlite3* db_;
    bool on_ = false;
};

DbResult<app::Done> run_cached(sqlite3* db, StatementCache& statements, const char* sql) {
    auto stmt = Statement::cached(db, statements, sql);
    if (!stmt) return app::fail(stmt.error());
    return stmt->run();
}

// Rolls back unless committed, so an early return leaves the database as it was. Given a
// statement cache, its three statements come from there.
class Transaction {
public:
    explicit Transaction(sqlite3* db, StatementCache* statements = nullptr) : db_(db), statements_(statements) {}
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (open_) (void)run(kRollback);
    }
    DbResult<app::Done> begin() {
        auto begun = run(kBegin);
        open_ = begun.ok();
        return begun;
    }
    DbResult<app::Done> commit() {
        auto done = run(kCommit);
        // A COMMIT that fails, for example with SQLITE_BUSY, can leave the transaction open, so
        // the flag stays set and the destructor rolls back.
        if (done) open_ = false;
        return done;
    }

private:
    DbResult<app::Done> run(const char* sql) { return statements_ ? run_cached(db_, *statements_, sql) : exec(db_, sql); }

    sqlite3* db_;
    StatementCache* statements_;
    bool open_ = false;
};

}  // namespace

DbResult<DbConnection> open(const std::filesystem::path& path) {
    const std::string& text = path.native();
    // c_str() would end at the first NUL, and a shorter path than the one asked for would be
    // opened.
    if (text.find('\0') != std::string::npos)
        return app::fail(DbError{SQLITE_CANTOPEN, "database path contains a NUL byte: " + text});
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(text.c_str(), &raw, kOpenFlags, nullptr);
    // Takes ownership before the check, because SQLite usually gives a handle even when opening
    // fails, and that handle must be closed. The error below is copied out of it before `conn` is
    // destroyed.
    DbConnection conn(raw);
    if (rc != SQLITE_OK) {
        if (!raw) return app::fail(DbError{rc, sqlite3_errstr(rc)});
        return app::fail(error_of(raw));
    }
    sqlite3_extended_result_codes(raw, 1);
    // Set before the schema runs, so its statements already wait for a lock held by another
    // connection.
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    ORVANE_TRY(exec(raw, kSchema));
    ORVANE_TRY(record_schema_version(raw));
    // In WAL mode NORMAL syncs at checkpoints and not at each commit. It comes last, so the tables
    // and the version are committed before the level is lowered.
    ORVANE_TRY(exec(raw, kSyncNormal));
    return conn;
}

// One unreadable column fails the whole load. A shortened list is never returned, since passing it
// to `replace_plans` would delete the rows left out.
DbResult<StoredPlans> load_plans(sqlite3* db) {
    StoredPlans out;
    auto stmt = Statement::prepare(db, kSelectPlans);
    if (!stmt) return app::fail(stmt.error());
    for (;;) {
        auto row = stmt->step();
        if (!row) return app::fail(row.error());
        if (!*row) break;
        auto id = stmt->text(0), title = stmt->text(1), date = stmt->text(2), payload = stmt->text(3);
        for (auto* column : {&id, &title, &date, &payload})
            if (!*column) return app::fail(column->error());
        // The text is kept beside the parsed value: a payload of "{x" loads as null with
        // `payload_text` "{x", and a later save writes "{x" back, not "null".
        auto value = json::parse(*payload).value_or(nullptr);
        out.plans.push_back({std::move(*id), std::move(*title), std::move(*date), std::move(value),
                             std::move(*payload)});
    }
    auto active = select_meta(db, kActivePlanKey);
    if (!active) return app::fail(active.error());
    out.active_id = std::move(*active);
    return out;
}

DbResult<app::Done> replace_plans(sqlite3* db, const std::vector<StoredPlan>& plans,
                                  const std::optional<std::string>& active_id) {
    // A committed plan must survive a power loss.
    SyncedCommits durable(db);
    // SQLite refuses to change the sync level inside a transaction, so this must come before
    // BEGIN. For the same reason `durable` is declared before `tx`: the rollback has ended by the
    // time the level is lowered again.
    ORVANE_TRY(durable.begin());
    Transaction tx(db);
    ORVANE_TRY(tx.begin());
    // Plans absent from the new list go here. If two new plans share an id, the second insert
    // breaks the primary key and the rollback brings the old rows back.
    ORVANE_TRY(exec(db, kDeletePlans));
    auto insert = Statement::prepare(db, kInsertPlan);
    if (!insert) return app::fail(insert.error());
    std::int64_t position = 0;
    for (const auto& plan : plans) {
        ORVANE_TRY(insert->bind(1, plan.id));
        ORVANE_TRY(insert->bind(2, plan.title));
        ORVANE_TRY(insert->bind(3, plan.date));
        ORVANE_TRY(insert->bind(4, position++));
        ORVANE_TRY(insert->bind(5, plan.payload_text ? *plan.payload_text : json::raw_of(plan.payload)));
        ORVANE_TRY(insert->run());
        // Binding to a statement that was stepped and not reset fails with SQLITE_MISUSE, so the
        // next round depends on this.
        insert->reset();
    }
    // No active plan is stored as a missing row, which `load_plans` reads back as none.
    if (active_id)
        ORVANE_TRY(upsert_meta(db, kActivePlanKey, *active_id));
    else
        ORVANE_TRY(delete_meta(db, kActivePlanKey));
    return tx.commit();
}

DbResult<std::vector<StoredHistoryEntry>> load_history(sqlite3* db, std::int64_t limit) {
    std::vector<StoredHistoryEntry> out;
    auto stmt = Statement::prepare(db, kSelectHistory);
    if (!stmt) return app::fail(stmt.error());
    // SQLite takes a negative limit as no limit, and 0 gives no rows.
    ORVANE_TRY(stmt->bind(1, limit));
    for (;;) {
        auto row = stmt->step();
        if (!row) return app::fail(row.error());
        if (!*row) break;
        auto timestamp = stmt->integer(0);
        if (!timestamp) return app::fail(timestamp.error());
        auto slide = stmt->text(1);
        if (!slide) return app::fail(slide.error());
        // Tested before the cast, because -1 as an unsigned number would be 18446744073709551615.
        out.push_back({*timestamp < 0 ? 0 : static_cast<std::uint64_t>(*timestamp),
                       json::parse(*slide).value_or(nullptr)});
    }
    return out;
}

StatementCache::~StatementCache() {
    for (auto& entry : statements_) sqlite3_finalize(entry.second);
}

DbResult<sqlite3_stmt*> StatementCache::get(sqlite3* db, const char* sql) {
    // `insert_history` uses at most five texts, counting the three of its transaction, so a plain
    // scan stays short.
    for (auto& [text, stmt] : statements_)
        if (text == sql) return stmt;
    sqlite3_stmt* raw = nullptr;
    // The persistent flag tells SQLite that the statement will be kept and reused for a long time.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return app::fail(error_of(db));
    }
    statements_.emplace_back(sql, raw);
    return raw;
}

DbResult<app::Done> insert_history(sqlite3* db, StatementCache& statements, std::uint64_t timestamp,
                                   const nlohmann::json& slide, std::int64_t keep) {
    // Tested before the cast: 9223372036854775808 is one too many and would be stored as a
    // negative number.
    if (timestamp > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return app::fail(DbError{SQLITE_RANGE, "timestamp does not fit a signed 64-bit integer"});
    // One commit for the row and the trim together.
    Transaction tx(db, &statements);
    ORVANE_TRY(tx.begin());
    {
        // The inner block hands the statement back, reset and unbound, before the trim starts.
        auto insert = Statement::cached(db, statements, kInsertHistory);
        if (!insert) return app::fail(insert.error());
        ORVANE_TRY(insert->bind(1, static_cast<std::int64_t>(timestamp)));
        ORVANE_TRY(insert->bind(2, json::raw_of(slide)));
        ORVANE_TRY(insert->run());
    }
    // With ids 1 to 5 and `keep` 3, the offset skips 5, 4 and 3 and finds 2, so rows 1 and 2 go.
    // With three rows or fewer the subquery gives NULL, the comparison matches nothing and no row
    // is deleted.
    auto trim = Statement::cached(db, statements, kTrimHistory);
    if (!trim) return app::fail(trim.error());
    ORVANE_TRY(trim->bind(1, keep));
    ORVANE_TRY(trim->run());
    return tx.commit();
}

// AUTOINCREMENT remembers the highest id used, so entries added after a clear continue above the
// old ids.
DbResult<app::Done> clear_history(sqlite3* db) { return exec(db, kClearHistory); }

DbResult<app::Done> wipe(sqlite3* db) {
    ORVANE_TRY(exec(db, kWipe));
    // The version lives in the emptied meta table, so it has to be written after the deletion.
    return record_schema_version(db);
}

#undef ORVANE_TRY

}  // namespace db
}  // namespace orvane::infra::storage
