/*
 * Opens SQLite files that come from outside the program and wraps the statements run on them. A
 * connection is handed out only after its settings have been applied and read back. Column readers
 * check the stored type first, since SQLite lets a column hold values of another type than
 * declared. Failures are returned as values, and the message is taken from the connection right
 * after the failing call, before another call can replace it.
 */
#include "infrastructure/sqlite/outside_database.hpp"

#include <sqlite3.h>

#include "infrastructure/fs/utf8.hpp"

namespace orvane::infra::sqlite {

namespace {

// Each switch and the value it must hold on a connection to an outside file.
struct Setting {
    int option;
    int value;
};
// The loop in open_outside_database passes an int and an int pointer for each entry, so only
// options that take exactly those arguments may be listed.
constexpr Setting kSettings[] = {
    {SQLITE_DBCONFIG_DEFENSIVE, 1},
    {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
    {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0},  // Debian's build turns it on
    {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
};

// A "file:" URI of an absolute path: every byte outside the unreserved set and "/" escaped, so
// nothing in the name can read as a query parameter.
std::string file_uri(const std::string& absolute, std::string_view query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // Unsigned, so that a byte of 0x80 or more gives an index from 8 to 15 rather than a negative
    // one. A "?" (0x3F) becomes "%3F" and a space "%20".
    for (unsigned char c : absolute) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    uri += '?';
    uri += query;
    return uri;
}

}  // namespace

// The v2 form puts off the real close until the last statement is finalized, so a Statement may be
// destroyed after its Connection.
void ConnectionCloser::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
void Statement::Finalizer::operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }

SqliteError last_error(sqlite3* db) { return {sqlite3_extended_errcode(db), sqlite3_errmsg(db)}; }

// Goes on after a failure and returns the first error; a side file that does not exist is no
// error. A "-wal" can hold committed data not yet in the main file, so this belongs only where the
// database itself is being removed or replaced.
std::error_code remove_side_files(const std::filesystem::path& database) {
    std::error_code first;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        auto side = database;
        side += suffix;
        std::error_code ec;
        std::filesystem::remove(side, ec);
        if (ec && !first) first = ec;
    }
    return first;
}

app::Expected<app::Done, SqliteError> exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return app::Done{};
    // Must be built before the message is freed. SQLite may leave the message null, and then the
    // general text for the code is used.
    SqliteError error{sqlite3_extended_errcode(db), message ? message : sqlite3_errstr(rc)};
    sqlite3_free(message);
    return app::fail(std::move(error));
}

// SQLite turns autocommit off at BEGIN and on again at COMMIT or ROLLBACK, including a rollback it
// makes itself after some errors.
bool in_transaction(sqlite3* db) { return sqlite3_get_autocommit(db) == 0; }

std::int64_t last_insert_rowid(sqlite3* db) { return sqlite3_last_insert_rowid(db); }

app::Expected<Connection, SqliteError> open_outside_database(const std::filesystem::path& path, Access access) {
    std::error_code ec;
    // An absolute name starts with "/", so a file called ":memory:" is opened as a file and not
    // taken as SQLite's special name.
    auto absolute = std::filesystem::absolute(path, ec);
    if (ec) return app::fail(SqliteError{SQLITE_CANTOPEN, ec.message()});
    // No SQLITE_OPEN_CREATE; NOMUTEX because a connection never leaves its operation's thread.
    int flags = (access == Access::ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    std::string name = absolute.string();
    // In this mode SQLite takes no locks and ignores a "-wal", so commits still in the log are not
    // seen, and the file must not change while it is open.
    if (access == Access::Immutable) {
        name = file_uri(name, "immutable=1");
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    // SQLite usually gives a handle even when opening fails, so it is owned before the result is
    // checked.
    Connection db(raw);
    if (rc != SQLITE_OK) {
        if (!db) return app::fail(SqliteError{rc, sqlite3_errstr(rc)});
        return app::fail(last_error(db.get()));
    }
    for (const auto& s : kSettings) {
        // Starts at a value that no setting asks for, so a switch that was not reported back
        // counts as a failure.
        int now = -1;
        if (sqlite3_db_config(db.get(), s.option, s.value, &now) != SQLITE_OK || now != s.value)
            return app::fail(SqliteError{SQLITE_ERROR, "cannot secure the connection"});
    }
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    return db;
}

app::Expected<Statement, SqliteError> Statement::prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    // Text with only blanks or comments gives SQLITE_OK and no statement, and is refused as well.
    if (rc != SQLITE_OK || !raw) {
        sqlite3_finalize(raw);
        return app::fail(last_error(db));
    }
    return Statement(db, raw);
}

bool Statement::bind(int index, std::int64_t value) {
    return sqlite3_bind_int64(stmt_.get(), index, value) == SQLITE_OK;
}

bool Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` need not outlive the call.
    return sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

bool Statement::bind(int index, double value) { return sqlite3_bind_double(stmt_.get(), index, value) == SQLITE_OK; }

bool Statement::bind_null(int index) { return sqlite3_bind_null(stmt_.get(), index) == SQLITE_OK; }

Statement::Step Statement::step() {
    int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return Step::Row;
    if (rc == SQLITE_DONE) return Step::Done;
    return Step::Failed;
}

void Statement::reset() {
    sqlite3_reset(stmt_.get());
    // A reset alone keeps the bound values, and a parameter not bound again would carry the last
    // run's value.
    sqlite3_clear_bindings(stmt_.get());
}

std::optional<std::int64_t> Statement::integer(int column) const {
    // Without this check SQLite would convert: the text "12abc" would read as 12.
    if (sqlite3_column_type(stmt_.get(), column) != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_int64(stmt_.get(), column);
}

std::optional<std::string_view> Statement::text_view(int column) const {
    if (sqlite3_column_type(stmt_.get(), column) != SQLITE_TEXT) return std::nullopt;
    // The text is fetched before its length, since fetching may convert it and change the byte
    // count. The view lasts only until the next step, reset or finalize.
    auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
    std::string_view value(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)));
    if (!fs::is_valid_utf8(value)) return std::nullopt;
    return value;
}

std::optional<std::string> Statement::text(int column) const {
    auto view = text_view(column);
    if (!view) return std::nullopt;
    return std::string(*view);
}

std::optional<double> Statement::real(int column) const {
    int type = sqlite3_column_type(stmt_.get(), column);
    // Whole numbers are accepted too, so a stored 3 reads as 3.0.
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_double(stmt_.get(), column);
}

std::optional<std::optional<std::int64_t>> Statement::nullable_integer(int column) const {
    // The outer optional tells whether the value was acceptable, the inner one whether it was
    // there: NULL gives a present outer with an empty inner, 5 gives 5, and the text "x" gives
    // nothing at all.
    if (sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL) return std::optional<std::int64_t>{};
    auto v = integer(column);
    if (!v) return std::nullopt;
    return std::optional<std::int64_t>{*v};
}

std::optional<std::optional<std::string>> Statement::nullable_text(int column) const {
    if (sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL) return std::optional<std::string>{};
    auto v = text(column);
    // Text that is not valid UTF-8 ends here as well, so it is not mistaken for NULL.
    if (!v) return std::nullopt;
    return std::optional<std::string>{std::move(*v)};
}

}  // namespace orvane::infra::sqlite
