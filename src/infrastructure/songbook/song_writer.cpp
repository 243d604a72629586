// The write side of SqliteSongbook: one song created, changed or deleted in one collection file.
#include <chrono>

#include "domain/shared/text.hpp"
#include "infrastructure/songbook/queries.hpp"
#include "infrastructure/songbook/song_parts_writer.hpp"
#include "infrastructure/songbook/sqlite_songbook.hpp"
#include "infrastructure/songbook/statements.hpp"

namespace orvane::infra::songbook {

using app::songbook::WriteError;
using domain::songbook::Song;
using domain::songbook::SongDraft;
using sqlite::Statement;

namespace {

// The suffixes " (2)" to " (99)" tried when a new song's number is taken.
constexpr int kFirstNumberSuffix = 2;
// Bounds the loop in insert_song_row, which tests the number with this last suffix too before it
// gives up: the bare number and then 98 suffixed ones.
constexpr int kLastNumberSuffix = 99;

WriteError failed(const char* prefix, const sqlite::SqliteError& e) { return WriteError::failed(prefix + e.message); }

// Returns an owned string, so the result may outlive the text it was cut from. Whitespace alone
// becomes an empty string, which callers treat as no value given.
std::string trimmed(std::string_view text) { return std::string(domain::trim_unicode(text)); }

std::int64_t unix_now() {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    // A clock set before 1970 would give a negative count; it is stored as 0 instead.
    return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

// The read-write connection of one change: the file must exist, foreign keys on.
app::Expected<sqlite::Connection, WriteError> open_for_write(const std::filesystem::path& path) {
    auto db = sqlite::open_outside_database(path, sqlite::Access::ReadWrite);
    if (!db) return app::fail(failed("Failed to open songbook for writing: ", db.error()));
    if (auto on = sqlite::exec(db->get(), "PRAGMA foreign_keys = ON"); !on)
        return app::fail(failed("Failed to open songbook for writing: ", on.error()));
    return std::move(db.value());
}

// One change of a collection file: its lock, its connection, and an immediate transaction that
// is rolled back unless committed.
class Change {
public:
    // Takes a lock already held and a connection already open, but begins nothing itself;
    // begin_change starts the transaction once the object exists.
    Change(std::filesystem::path file, infra::fs::PathLocks::Held lock, sqlite::Connection db)
        : file_(std::move(file)), lock_(std::move(lock)), db_(std::move(db)) {}
    // Needed to hand the object out of begin_change. The moved-from object must be left without a
    // connection, or its destructor would roll back the transaction that was just begun.
    Change(Change&&) noexcept = default;
    Change& operator=(Change&&) = delete;
    ~Change() {
        // Runs on each early return of write and delete_song, so those need no clean-up of their
        // own. After a successful commit db_ has been reset and nothing happens here. The result
        // is ignored because a destructor has nobody to report it to.
        if (db_ && sqlite::in_transaction(db_.get())) (void)sqlite::exec(db_.get(), "ROLLBACK");
    }

    sqlite3* db() const { return db_.get(); }
    // Commits and closes the connection (which may checkpoint a WAL-mode file), then tells the
    // songbook that the file changed, still under the file's lock.
    app::Expected<app::Done, WriteError> commit(SqliteSongbook& songbook) {
        // When COMMIT fails, for instance because the file is busy, SQLite may keep the
        // transaction open; the connection is then left in place and the destructor rolls back.
        // The songbook is not told of a change in that case.
        if (auto done = sqlite::exec(db_.get(), "COMMIT"); !done)
            return app::fail(failed("Failed to save the songbook: ", done.error()));
        // From here the object is spent: db() no longer gives a usable connection, so a caller
        // must finish its reads and writes before it commits.
        db_.reset();
        songbook.file_changed(file_);
        return app::Done{};
    }

private:
    std::filesystem::path file_;
    infra::fs::PathLocks::Held lock_;  // declared before the connection, so it is released after it closes
    sqlite::Connection db_;
};

// Opens the locked file and begins. Immediate, so the write lock is taken (waiting out the busy
// time-out) before anything is read: a deferred transaction that has read and then writes gets
// SQLITE_BUSY at once when another connection holds the lock.
app::Expected<Change, WriteError> begin_change(
    std::optional<std::pair<std::filesystem::path, infra::fs::PathLocks::Held>> file) {
    // An empty file means that lock_resolved found no file for the id or lost the race on each of
    // its passes; both are reported as a missing collection.
    if (!file) return app::fail(WriteError::collection_not_found());
    auto connection = open_for_write(file->first);
    if (!connection) return app::fail(connection.error());
    // Built before BEGIN, so that lock and connection already have their owner. If BEGIN fails,
    // the destructor finds no open transaction, and closing and unlocking follow as usual.
    Change change(file->first, std::move(file->second), std::move(connection.value()));
    if (auto begun = sqlite::exec(change.db(), "BEGIN IMMEDIATE"); !begun)
        return app::fail(failed("Failed to start a songbook transaction: ", begun.error()));
    return change;
}

// Has three outcomes: an error when the read fails, an empty value when there is no such song, and
// the row id when the row exists. Callers must test the error first and the empty value second.
app::Expected<std::optional<std::int64_t>, WriteError> song_row_id(sqlite3* db, const std::string& collection_id,
                                                                   const std::string& song_id) {
    auto row = parse_i64(domain::songbook::strip_collection_prefix(collection_id, song_id));
    // An id that is not a number after its prefix is stripped cannot name a row, so it counts as a
    // song that does not exist, not as a failure.
    if (!row) return std::optional<std::int64_t>{};
    auto st = Statement::prepare(db, "SELECT id FROM songs WHERE id = ?1");
    if (!st) return app::fail(failed("Songbook read failed: ", st.error()));
    if (!st->bind(1, *row)) return app::fail(failed("Songbook read failed: ", st->error()));
    auto step = st->step();
    if (step == Statement::Step::Failed) return app::fail(failed("Songbook read failed: ", st->error()));
    if (step == Statement::Step::Done) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>{*row};
}

// Compares the text exactly as stored, so callers pass a trimmed number. Both callers run inside
// the immediate transaction, so no other connection can take the number between this check and
// their own write.
app::Expected<bool, WriteError> number_taken(sqlite3* db, const std::string& number) {
    auto st = Statement::prepare(db, "SELECT 1 FROM songs WHERE number = ?1 LIMIT 1");
    if (!st) return app::fail(failed("Songbook number check failed: ", st.error()));
    if (!st->bind(1, std::string_view(number))) return app::fail(failed("Songbook number check failed: ", st->error()));
    auto step = st->step();
    if (step == Statement::Step::Failed) return app::fail(failed("Songbook number check failed: ", st->error()));
    return step == Statement::Step::Row;
}

// The categories row of a name, inserted when missing; none for a blank name.
app::Expected<std::optional<std::int64_t>, WriteError> category_id(sqlite3* db, std::string_view category) {
    auto name = trimmed(category);
    // A blank category is a valid choice and not an error: the song ends up with no category, and
    // no categories row is made.
    if (name.empty()) return std::optional<std::int64_t>{};
    auto st = Statement::prepare(db, "SELECT id FROM categories WHERE name = ?1 LIMIT 1");
    if (!st) return app::fail(failed("Songbook category lookup failed: ", st.error()));
    if (!st->bind(1, std::string_view(name))) return app::fail(failed("Songbook category lookup failed: ", st->error()));
    auto step = st->step();
    if (step == Statement::Step::Failed) return app::fail(failed("Songbook category lookup failed: ", st->error()));
    if (step == Statement::Step::Row)
        if (auto id = st->integer(0)) return std::optional<std::int64_t>{*id};
    ColumnList columns{{"name", name}};
    // Some collection files have no sort_order column; naming a missing column would make the
    // whole insert fail.
    if (has_column(table_columns(db, "categories"), "sort_order")) columns.push_back({"sort_order", std::int64_t{0}});
    auto inserted = insert_row(db, "categories", columns);
    if (!inserted) return app::fail(inserted.error());
    return std::optional<std::int64_t>{inserted.value()};
}

SqlValue optional_id(const std::optional<std::int64_t>& id) { return id ? SqlValue(*id) : SqlValue(); }
SqlValue key_value(std::string_view key) {
    auto k = trimmed(key);
    return k.empty() ? SqlValue() : SqlValue(std::move(k));
}

// Inserts a draft as a new song and returns its row id. Unlike update_song_row, a number already
// in use is not refused here but varied: if "12" is taken, "12 (2)" is tried, then "12 (3)", until
// a free one is found. A blank number starts from kUnnumbered and goes through the same loop.
app::Expected<std::int64_t, WriteError> insert_song_row(sqlite3* db, const SongDraft& draft) {
    auto base = trimmed(draft.number);
    if (base.empty()) base = domain::songbook::kUnnumbered;
    std::string number = base;
    for (int suffix = kFirstNumberSuffix;; ++suffix) {
        auto taken = number_taken(db, number);
        if (!taken) return app::fail(taken.error());
        if (!taken.value()) break;
        // Tested after the lookup, so "12 (99)" is still checked: it is built when suffix is 99
        // and tested in the next pass, when suffix is 100. Only if that one is taken too does the
        // insert fail.
        if (suffix > kLastNumberSuffix) return app::fail(WriteError::failed("Не удалось подобрать свободный номер песни"));
        number = base + " (" + std::to_string(suffix) + ")";
    }

    auto sort = domain::songbook::sort_number(number);
    // A number that yields no sort value puts the song after all the others: with a highest
    // sort_number of 40 it gets 41, and in an empty table 1.
    if (!sort) {
        auto st = Statement::prepare(db, "SELECT coalesce(max(sort_number), 0) + 1 FROM songs");
        if (!st) return app::fail(failed("Songbook sort order failed: ", st.error()));
        if (st->step() != Statement::Step::Row) return app::fail(failed("Songbook sort order failed: ", st->error()));
        sort = st->real(0).value_or(1);
    }

    auto title = trimmed(draft.title);
    if (title.empty()) title = domain::songbook::kUntitled;
    // Looked up even without a category_id column, as a categories row may still be wanted.
    auto category = category_id(db, draft.category);
    if (!category) return app::fail(category.error());

    // Collection files differ in their optional columns, so the row is put together from those the
    // table has. Number, sort_number and title are written without a check and must exist.
    auto columns = table_columns(db, "songs");
    ColumnList row{{"number", number}, {"sort_number", *sort}, {"title", title}};
    if (has_column(columns, "category_id")) row.push_back({"category_id", optional_id(category.value())});
    if (has_column(columns, "key")) row.push_back({"key", key_value(draft.key)});
    if (has_column(columns, "default_flow"))
        row.push_back({"default_flow", draft.default_flow ? SqlValue(*draft.default_flow) : SqlValue()});
    // Read once, so that a new song has equal creation and update times.
    auto now = unix_now();
    if (has_column(columns, "created_at")) row.push_back({"created_at", now});
    if (has_column(columns, "updated_at")) row.push_back({"updated_at", now});
    return insert_row(db, "songs", row);
}

// Blank fields do not all mean the same here. A blank number, title or default_flow keeps the
// stored value, while a blank category or key clears it.
app::Expected<app::Done, WriteError> update_song_row(sqlite3* db, std::int64_t row_id, const SongDraft& draft) {
    auto columns = table_columns(db, "songs");
    auto st = Statement::prepare(db, "SELECT number, coalesce(sort_number, 0) FROM songs WHERE id = ?1");
    if (!st) return app::fail(failed("Songbook read failed: ", st.error()));
    std::optional<std::string> stored_number;
    std::optional<double> stored_sort;
    // The order matters: each test runs only if the one before it succeeded, so the columns are
    // read only when the statement stands on a row. The values are copied out because number and
    // sort are needed further down.
    if (!st->bind(1, row_id) || st->step() != Statement::Step::Row || !(stored_number = st->text(0)) ||
        !(stored_sort = st->real(1)))
        return app::fail(failed("Songbook read failed: ", st->error()));

    ColumnList row;
    auto number = trimmed(draft.number);
    // An unchanged number is skipped, as the check would otherwise find the song's own row and
    // refuse the update.
    if (!number.empty() && number != *stored_number) {
        auto taken = number_taken(db, number);
        if (!taken) return app::fail(taken.error());
        if (taken.value()) return app::fail(WriteError::number_taken(number));
        // A new number without a sort value leaves the song where it was: one stored at 12 stays
        // at 12, whereas insert_song_row would move it to the end.
        auto sort = domain::songbook::sort_number(number).value_or(*stored_sort);
        row.push_back({"number", number});
        row.push_back({"sort_number", sort});
    }
    if (auto title = trimmed(draft.title); !title.empty()) row.push_back({"title", std::move(title)});
    if (has_column(columns, "category_id")) {
        auto category = category_id(db, draft.category);
        if (!category) return app::fail(category.error());
        row.push_back({"category_id", optional_id(category.value())});
    }
    if (has_column(columns, "key")) row.push_back({"key", key_value(draft.key)});
    if (has_column(columns, "default_flow") && draft.default_flow && !domain::is_blank(*draft.default_flow))
        row.push_back({"default_flow", *draft.default_flow});
    if (has_column(columns, "updated_at")) row.push_back({"updated_at", unix_now()});
    // Possible when the number is unchanged, the title is blank and the file has none of the
    // optional columns; there is then nothing to set.
    if (row.empty()) return app::Done{};
    return update_row(db, "songs", row_id, row);
}

// The diagnostic form of a failed read: Failed("...").
std::string read_failure(const std::string& text) { return "Failed(\"" + text + "\")"; }

}  // namespace

std::optional<std::pair<std::filesystem::path, infra::fs::PathLocks::Held>> SqliteSongbook::lock_resolved(
    const std::string& id) {
    // Bounded: each pass that loses a race saw the file change under another lock holder.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The lock belongs to a path, and the path is known only after resolving, so the id is
        // resolved again once the lock is held. While this waits for the lock on a file named by
        // the bare id, an install may add the suffixed name, which resolve prefers; the second
        // look then differs and the next pass locks the new path.
        auto path = resolve(id);
        if (!path) return std::nullopt;
        auto held = locks_.lock(*path);
        // A file deleted during the wait resolves to nothing and does not match either; the next
        // pass then returns empty. A lock taken on an outdated path is released at the end of its
        // pass.
        if (resolve(id) == path) return std::make_pair(std::move(*path), std::move(held));
    }
    return std::nullopt;
}

// Serves both create and update: without a song_id a row is inserted, with one that row must
// exist. Any error return before the commit destroys the change and so undoes the song row, its
// parts, its full-text rows and a category inserted on the way.
app::Expected<Song, WriteError> SqliteSongbook::write(const std::string& collection_id,
                                                      const std::optional<std::string>& song_id,
                                                      const SongDraft& draft) {
    auto change = begin_change(lock_resolved(collection_id));
    if (!change) return app::fail(change.error());
    sqlite3* db = change->db();

    std::int64_t row_id = 0;
    if (song_id) {
        auto found = song_row_id(db, collection_id, *song_id);
        if (!found) return app::fail(found.error());
        if (!found.value()) return app::fail(WriteError::song_not_found());
        row_id = *found.value();
        if (auto updated = update_song_row(db, row_id, draft); !updated) return app::fail(updated.error());
    } else {
        auto inserted = insert_song_row(db, draft);
        if (!inserted) return app::fail(inserted.error());
        row_id = inserted.value();
    }
    // Parts come before the full-text rows, because rebuild_fts gets only the row id and has to
    // take the texts from the database.
    if (auto parts = write_parts(db, collection_id, row_id, draft.parts); !parts) return app::fail(parts.error());
    if (auto fts = rebuild_fts(db, row_id); !fts) return app::fail(fts.error());

    // Read back before the commit: a song that cannot be read is not stored, so a retry by the
    // client never stores it twice.
    auto stored = read_song(db, collection_id, domain::songbook::song_id(collection_id, row_id));
    if (!stored) return app::fail(WriteError::failed("Saved song cannot be read back: " + read_failure(stored.error())));
    if (!stored.value()) return app::fail(WriteError::failed("Saved song cannot be read back"));
    if (auto committed = change->commit(*this); !committed) return app::fail(committed.error());
    return std::move(*stored.value());
}

app::Expected<Song, WriteError> SqliteSongbook::create_song(const std::string& collection_id, const SongDraft& draft) {
    return write(collection_id, std::nullopt, draft);
}

app::Expected<Song, WriteError> SqliteSongbook::update_song(const std::string& collection_id,
                                                            const std::string& song_id, const SongDraft& draft) {
    return write(collection_id, song_id, draft);
}

// Returns false when the collection exists but the song does not; a missing collection is an
// error. In the false case nothing is committed.
app::Expected<bool, WriteError> SqliteSongbook::delete_song(const std::string& collection_id,
                                                            const std::string& song_id) {
    auto change = begin_change(lock_resolved(collection_id));
    if (!change) return app::fail(change.error());
    sqlite3* db = change->db();

    auto found = song_row_id(db, collection_id, song_id);
    if (!found) return app::fail(found.error());
    if (!found.value()) return false;
    const std::int64_t row = *found.value();
    // Parts go before the song row: foreign keys are on, and a part that still refers to the song
    // could make SQLite refuse to delete it.
    if (auto parts = execute(db, "DELETE FROM song_parts WHERE song_id = ?1", {row}); !parts)
        return app::fail(parts.error());
    if (auto fts = drop_fts_rows(db, row); !fts) return app::fail(fts.error());
    if (auto song = execute(db, "DELETE FROM songs WHERE id = ?1", {row}); !song) return app::fail(song.error());
    if (auto committed = change->commit(*this); !committed) return app::fail(committed.error());
    return true;
}

}  // namespace orvane::infra::songbook
