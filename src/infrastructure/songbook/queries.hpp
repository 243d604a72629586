#pragma once
// The queries that read a songbook file. Collection files come from outside, so every query
// copes with what a file may lack: optional tables read as empty, the optional songs columns
// category_id, key and default_flow read as NULL where the file has none, and a row whose
// value is not of the expected type (or not valid UTF-8 text) is skipped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/shared/expected.hpp"
#include "domain/songbook/collection.hpp"
#include "domain/songbook/song.hpp"

struct sqlite3;

namespace orvane::infra::sqlite {
class Statement;
}

namespace orvane::infra::songbook {

// One songs row as read.
struct SongRow {
    std::int64_t id = 0;
    std::string number;
    std::string title;
    std::optional<std::int64_t> category_id;
    std::string key;  // NULL reads as empty
    std::optional<std::string> default_flow;

    // The six columns of the select list by position; none when any value fails.
    static std::optional<SongRow> read(const sqlite::Statement& row);
    domain::songbook::Song into_song(const std::string& collection_id, const std::string& collection_title,
                                     std::string category, std::vector<domain::songbook::SongPart> parts) &&;
};

// An optional single sign, then ASCII digits only, within 64 bits.
std::optional<std::int64_t> parse_i64(std::string_view text);

// The column names of a table in table order; empty on any failure.
std::vector<std::string> table_columns(sqlite3* db, std::string_view table);
// Column names compare as SQLite compares identifiers: ASCII letters in any case.
bool has_column(const std::vector<std::string>& columns, std::string_view name);

// "id, number, title, category_id, key, default_flow", with NULL for each of the last three
// that the file's songs table lacks.
std::string song_select_list(sqlite3* db);

domain::songbook::ModuleInfo read_info(sqlite3* db);
std::map<std::int64_t, std::string> read_categories(sqlite3* db);
std::optional<std::string> category_name(sqlite3* db, std::int64_t category_id);
// The number of songs, 0 when they cannot be counted.
std::uint32_t count_songs(sqlite3* db);

// Steps through every songs row by sort_number, then id, handing each to `visit` (which reads
// what it needs, SongRow::read for the whole row) until it returns false. A failure at any
// step is the error text, never a shortened list.
app::Expected<app::Done, std::string> for_each_song_row(sqlite3* db, const std::string& select_list,
                                                        const std::function<bool(const sqlite::Statement&)>& visit);
app::Expected<std::vector<SongRow>, std::string> read_song_rows(sqlite3* db, const std::string& select_list);

app::Expected<std::vector<domain::songbook::SongPart>, std::string> read_song_parts(sqlite3* db,
                                                                                    const std::string& collection_id,
                                                                                    std::int64_t song_row_id);
app::Expected<std::map<std::int64_t, std::vector<domain::songbook::SongPart>>, std::string> read_all_parts(
    sqlite3* db, const std::string& collection_id);

// A row id only ("{collection}:{n}" given), a row id or number (a bare number), or a number.
std::optional<SongRow> find_song_row(sqlite3* db, const std::string& select_list, const std::string& key,
                                     bool prefixed);

// One song with its parts, by "{collection}:{row id}", a row id or a number; nothing when no
// song matches. The collection's title comes from the file's info table.
app::Expected<std::optional<domain::songbook::Song>, std::string> read_song(sqlite3* db,
                                                                           const std::string& collection_id,
                                                                           const std::string& song_id);

// Song row ids for a lyrics search, at most `limit`: the file's full-text table first, else a
// scan of the parts' normalised text.
std::vector<std::int64_t> find_song_ids_by_lyrics(sqlite3* db, const std::string& query, std::size_t limit);

}  // namespace orvane::infra::songbook
