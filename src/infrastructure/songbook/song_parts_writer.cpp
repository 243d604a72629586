/*
 * Stores a song's edited parts and keeps the file's full-text rows in step with them. write_parts
 * matches incoming parts to stored rows by part id, updates or inserts each in list order, then
 * deletes the rows left over. rebuild_fts reads the titles and part texts back from the tables, so
 * it must run after they are written; drop_fts_rows only removes a song's entries. No transaction
 * is opened here, and an error returns at once with earlier changes left in place.
 */
#include "infrastructure/songbook/song_parts_writer.hpp"

#include <map>
#include <set>

#include "domain/shared/text.hpp"
#include "infrastructure/songbook/queries.hpp"
#include "infrastructure/songbook/statements.hpp"
#include "infrastructure/sqlite/outside_database.hpp"

namespace orvane::infra::songbook {

using app::songbook::WriteError;
using domain::songbook::SongPart;
using sqlite::Statement;

namespace {

constexpr const char* kStoredParts = "SELECT id, part_type, part_number FROM song_parts WHERE song_id = ?1";
constexpr const char* kPartTexts = "SELECT text FROM song_parts WHERE song_id = ?1 ORDER BY sort_order, id";

WriteError parts_read_failed(const sqlite::SqliteError& e) {
    return WriteError::failed("Songbook parts read failed: " + e.message);
}

// What write_parts needs of an old row to decide whether its number is kept; part_number is copied
// here before the table's values are cleared.
struct StoredPart {
    std::int64_t row_id;
    std::string part_type;
    std::optional<std::int64_t> part_number;
};

// Every row of a query on the song, handed to `visit`. A failure while stepping is an error too:
// going on with a shortened list would re-insert parts under new ids or drop full-text rows.
template <class Visit>
app::Expected<app::Done, WriteError> each_part_row(sqlite3* db, const char* sql, std::int64_t song_row_id,
                                                   Visit&& visit) {
    auto st = Statement::prepare(db, sql);
    if (!st) return app::fail(parts_read_failed(st.error()));
    if (!st->bind(1, song_row_id)) return app::fail(parts_read_failed(st->error()));
    while (true) {
        auto step = st->step();
        if (step == Statement::Step::Done) return app::Done{};
        if (step == Statement::Step::Failed) return app::fail(parts_read_failed(st->error()));
        visit(*st);
    }
}

}  // namespace

app::Expected<app::Done, WriteError> write_parts(sqlite3* db, const std::string& collection_id,
                                                 std::int64_t song_row_id, const std::vector<SongPart>& parts) {
    std::map<std::string, StoredPart> stored;
    auto read = each_part_row(db, kStoredParts, song_row_id, [&](const Statement& row) {
        auto id = row.integer(0);
        auto type = row.text(1);
        auto number = row.nullable_integer(2);
        // A row of other types counts as not stored: its id is never matched, so it is deleted.
        if (!id || !type || !number) return;
        // Keyed by the full part id, so an incoming part whose id belongs to another song or
        // collection finds no match and is inserted as new.
        stored[domain::songbook::part_id(collection_id, song_row_id, *id)] = {*id, std::move(*type), *number};
    });
    if (!read) return read;

    // Rows change one at a time and leftovers are deleted last. Without this reset a new part
    // could take verse 1 while a removed row still holds it.
    if (auto reset = execute(db, "UPDATE song_parts SET part_number = NULL WHERE song_id = ?1", {song_row_id});
        !reset)
        return reset;

    std::set<std::pair<std::string, std::int64_t>> used;
    std::vector<SqlValue> kept;
    for (std::size_t position = 0; position < parts.size(); ++position) {
        const auto& part = parts[position];
        std::string type(domain::trim_unicode(part.part_type));
        if (type.empty()) type = "verse";
        auto match = stored.find(part.id);
        const StoredPart* own = match == stored.end() ? nullptr : &match->second;

        std::optional<std::int64_t> candidate;
        // A stored part keeps its number even when its label changes, as long as the type is the
        // same; a changed type or a NULL number falls back to the label.
        if (own && own->part_type == type && own->part_number) candidate = own->part_number;
        else candidate = domain::songbook::label_number(part.label);
        SqlValue number;
        // The first part to claim a type and number gets it and a later one stays NULL: two new
        // verses whose labels both give 2 are stored with 2 and NULL.
        if (candidate && used.emplace(type, *candidate).second) number = *candidate;

        ColumnList columns{
            {"part_type", type},
            {"part_number", number},
            {"label", part.label},
            {"text", part.text},
            {"chords_text", part.chords_text ? SqlValue(*part.chords_text) : SqlValue()},
            {"sort_order", static_cast<std::int64_t>(position)},
        };
        // Updating in place keeps the row id, and with it the part id. A new row's id is taken
        // from the insert so that the final delete spares it.
        if (own) {
            if (auto updated = update_row(db, "song_parts", own->row_id, columns); !updated) return updated;
            kept.emplace_back(own->row_id);
        } else {
            columns.push_back({"song_id", song_row_id});
            auto inserted = insert_row(db, "song_parts", columns);
            if (!inserted) return app::fail(inserted.error());
            kept.emplace_back(inserted.value());
        }
    }

    // With nothing kept all the song's parts go; past this line the NOT IN list has at least one
    // mark.
    if (kept.empty()) return execute(db, "DELETE FROM song_parts WHERE song_id = ?1", {song_row_id});
    std::string marks;
    // ?1 is the song id, so kept rows are numbered from 2: three of them give ?2, ?3, ?4.
    for (std::size_t i = 0; i < kept.size(); ++i) marks += (i ? ", ?" : "?") + std::to_string(i + 2);
    std::vector<SqlValue> params{song_row_id};
    params.insert(params.end(), kept.begin(), kept.end());
    return execute(db, "DELETE FROM song_parts WHERE song_id = ?1 AND id NOT IN (" + marks + ")", params);
}

std::optional<std::vector<std::string>> fts_columns(sqlite3* db) {
    auto columns = table_columns(db, "song_fts");
    // Without the table the column list is empty, so this test covers an absent table as well as
    // one of another shape.
    if (!has_column(columns, "song_id") || !has_column(columns, "content")) return std::nullopt;
    return columns;
}

app::Expected<app::Done, WriteError> drop_fts_rows(sqlite3* db, std::int64_t song_row_id) {
    if (!fts_columns(db)) return app::Done{};
    return execute(db, "DELETE FROM song_fts WHERE song_id = ?1", {song_row_id});
}

app::Expected<app::Done, WriteError> rebuild_fts(sqlite3* db, std::int64_t song_row_id) {
    auto fts = fts_columns(db);
    if (!fts) return app::Done{};
    if (auto dropped = execute(db, "DELETE FROM song_fts WHERE song_id = ?1", {song_row_id}); !dropped)
        return dropped;

    // Keeps three result columns whether or not the table has alt_title, and turns NULL into an
    // empty text.
    const char* alt = has_column(table_columns(db, "songs"), "alt_title") ? "coalesce(alt_title, '')" : "''";
    auto st = Statement::prepare(db, std::string("SELECT number, title, ") + alt + " FROM songs WHERE id = ?1");
    if (!st) return app::fail(WriteError::failed("Songbook read failed: " + st.error().message));
    std::optional<std::string> number, title, alt_title;
    if (!st->bind(1, song_row_id) || st->step() != Statement::Step::Row ||
        !(number = st->text(0)) || !(title = st->text(1)) || !(alt_title = st->text(2))) {
        auto why = st->error().message;
        return app::fail(WriteError::failed("Songbook read failed: " + why));
    }

    std::vector<std::string> texts;
    // The texts are gathered in full first, so a failed read is known before the first insert.
    auto read = each_part_row(db, kPartTexts, song_row_id, [&](const Statement& row) {
        if (auto text = row.text(0)) texts.push_back(std::move(*text));
    });
    if (!read) return read;

    // Each part gets its own full-text row that repeats the song's number and titles; a song
    // without parts ends with no rows.
    for (auto& text : texts) {
        ColumnList columns{{"song_id", song_row_id}};
        // Only columns that the table has are named, since an insert naming a missing one would
        // fail.
        if (has_column(*fts, "number")) columns.push_back({"number", *number});
        if (has_column(*fts, "title")) columns.push_back({"title", *title});
        if (has_column(*fts, "alt_title")) columns.push_back({"alt_title", *alt_title});
        columns.push_back({"content", std::move(text)});
        if (auto inserted = insert_row(db, "song_fts", columns); !inserted) return app::fail(inserted.error());
    }
    return app::Done{};
}

}  // namespace orvane::infra::songbook
