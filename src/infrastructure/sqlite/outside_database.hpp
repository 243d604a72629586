#pragma once
// Opening SQLite files that come from outside (uploads, the module registry, shipped seeds) and
// reading them with strict types. Every connection to such a file goes through
// `open_outside_database`, which guarantees:
//  - the file is never created: a missing file fails to open;
//  - read-only access unless read-write is asked for; the path is made absolute so it can never
//    be taken as a "file:" URI;
//  - SQLITE_DBCONFIG_DEFENSIVE on (no writes that corrupt the file on purpose), trusted schema
//    off (views and triggers of the file may not call functions or virtual tables that are not
//    innocuous), the two-argument fts3_tokenizer() off, extension loading off; a connection on
//    which any of these cannot be set is closed and reported as an open failure;
//  - a busy time-out of 5000 ms before a statement fails on a lock held by another connection.
// A connection serves one operation on one thread and is closed when it goes out of scope.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "application/shared/expected.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace orvane::infra::sqlite {

inline constexpr int kBusyTimeoutMs = 5000;

struct SqliteError {
    int code = 0;  // extended result code
    std::string message;
};

struct ConnectionCloser {
    void operator()(sqlite3* db) const noexcept;
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

enum class Access {
    ReadOnly,
    ReadWrite,
    // Read-only, and the file is taken as one that nothing changes: no lock is taken and no
    // "-wal" or "-shm" is made beside it, even for a file in WAL mode. For files that no one
    // else can reach yet (an install's temporary).
    Immutable,
};

app::Expected<Connection, SqliteError> open_outside_database(const std::filesystem::path& path,
                                                             Access access = Access::ReadOnly);

SqliteError last_error(sqlite3* db);

// Removes the "-journal", "-wal" and "-shm" files beside a database file, so that a new file put
// under its name never has an old journal replayed into it. A file already absent is no error.
std::error_code remove_side_files(const std::filesystem::path& database);
// Runs statements without parameters or results ("BEGIN IMMEDIATE", "COMMIT", a pragma).
app::Expected<app::Done, SqliteError> exec(sqlite3* db, const char* sql);
// Whether the connection is inside an explicit transaction.
bool in_transaction(sqlite3* db);
std::int64_t last_insert_rowid(sqlite3* db);

// One prepared statement. Column readers are strict: a value is read only when it is stored
// with the asked type, and text only when it is valid UTF-8, so nothing malformed reaches JSON.
class Statement {
public:
    static app::Expected<Statement, SqliteError> prepare(sqlite3* db, std::string_view sql);

    // Parameters count from 1.
    bool bind(int index, std::int64_t value);
    bool bind(int index, std::string_view text);
    bool bind(int index, double value);
    bool bind_null(int index);

    enum class Step { Row, Done, Failed };
    Step step();
    // Ready to run again with new bindings.
    void reset();
    // The connection's error after a failed step or bind.
    SqliteError error() const { return last_error(db_); }

    std::optional<std::int64_t> integer(int column) const;
    std::optional<std::string> text(int column) const;
    // The same without a copy; valid until the next step or reset.
    std::optional<std::string_view> text_view(int column) const;
    // For nullable columns: none when the value failed; a present none for NULL.
    std::optional<std::optional<std::int64_t>> nullable_integer(int column) const;
    std::optional<std::optional<std::string>> nullable_text(int column) const;
    // A REAL, or an INTEGER taken as a real number.
    std::optional<double> real(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* s) const noexcept;
    };
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

}  // namespace orvane::infra::sqlite
