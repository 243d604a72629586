#pragma once
// The host database "orvane.db": service plans with the active plan id, the history of slides
// shown on air, and the schema version. These functions work on one connection; Storage owns
// it and serialises every call.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "application/shared/expected.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace orvane::infra::storage {

// An SQLite result code (extended) and its message.
struct DbError {
    int code = 0;
    std::string message;
};

template <typename T>
using DbResult = app::Expected<T, DbError>;

// One plan row. Its position is its index in the list when saved; the payload belongs to the
// plans feature and is stored without being looked at.
struct StoredPlan {
    std::string id;
    std::string title;
    std::string date;
    nlohmann::json payload;
    // The payload text as the table holds it, set on load. When set it is written back byte for
    // byte in place of `payload`, so a row the plans feature cannot read survives a save as it was.
    std::optional<std::string> payload_text = std::nullopt;
};

struct StoredPlans {
    std::vector<StoredPlan> plans;
    std::optional<std::string> active_id;
};

struct StoredHistoryEntry {
    std::uint64_t timestamp = 0;  // milliseconds since the Unix epoch
    nlohmann::json slide;
};

struct SqliteCloser {
    void operator()(sqlite3* db) const noexcept;
};
using DbConnection = std::unique_ptr<sqlite3, SqliteCloser>;

namespace db {

// Statements of one connection, prepared on first use and kept: the history write runs at every
// slide put on air, and preparing parsed its SQL again each time. Keyed by the SQL text's
// address, so only for the constant texts of this file. Must go before its connection closes.
class StatementCache {
public:
    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache();

    // The statement, reset and with no parameters bound.
    DbResult<::sqlite3_stmt*> get(sqlite3* db, const char* sql);

private:
    std::vector<std::pair<const char*, ::sqlite3_stmt*>> statements_;
};

// Read-write, create, URI file names, no internal mutex (the owner serialises).
inline constexpr int kOpenFlags = 0x8046;
inline constexpr int kBusyTimeoutMs = 5000;
inline constexpr const char* kSchemaVersion = "1";
// SQLITE_CANTOPEN, also reported when the data directory itself cannot be created.
inline constexpr int kCantOpen = 14;

// Opens (creating when missing) the database, switches to WAL, creates missing tables and
// records the schema version. Commits go to the log without a sync unless said otherwise: only
// plans are committed durably.
DbResult<DbConnection> open(const std::filesystem::path& path);
// Plans by position; a payload that is not JSON loads as null.
DbResult<StoredPlans> load_plans(sqlite3* db);
// Replaces all plans and the active id in one transaction, synced to the disk before it returns;
// on failure nothing changes.
DbResult<app::Done> replace_plans(sqlite3* db, const std::vector<StoredPlan>& plans,
                                  const std::optional<std::string>& active_id);
// Newest first; a slide that is not JSON loads as null, a negative timestamp as 0.
DbResult<std::vector<StoredHistoryEntry>> load_history(sqlite3* db, std::int64_t limit);
// Appends one entry, then trims the table to the newest `keep` rows, in one transaction written
// to the log but not synced: a power loss may lose the last entries, never a plan.
DbResult<app::Done> insert_history(sqlite3* db, StatementCache& statements, std::uint64_t timestamp,
                                   const nlohmann::json& slide, std::int64_t keep);
DbResult<app::Done> clear_history(sqlite3* db);
// Empties the three tables and records the schema version again.
DbResult<app::Done> wipe(sqlite3* db);

}  // namespace db
}  // namespace orvane::infra::storage
