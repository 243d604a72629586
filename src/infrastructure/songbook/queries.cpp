/*
 * Reads songs, parts, categories and info from a collection file and searches its lyrics, with SQL
 * prepared for each call. Song queries take a select list from song_select_list, which fixes the
 * six column positions that SongRow::read relies on, whatever columns the file has. read_song
 * joins the pieces of one song, while for_each_song_row and read_all_parts cover a whole
 * collection. The readers of song and part lists report a failed step as an error; single lookups
 * and optional tables turn failures into empty results.
 */
#include "infrastructure/songbook/queries.hpp"

#include <limits>
#include <unordered_set>

#include "domain/songbook/search.hpp"
#include "infrastructure/sqlite/outside_database.hpp"

namespace orvane::infra::songbook {

using domain::songbook::ModuleInfo;
using domain::songbook::Song;
using domain::songbook::SongPart;
using sqlite::Statement;

namespace {

// Both part queries sort a song's parts by sort_order, then id, so the order is the same whichever
// is used; id settles equal sort_order values.
constexpr const char* kPartsOfSong =
    "SELECT id, part_type, label, text, chords_text FROM song_parts WHERE song_id = ?1 ORDER BY sort_order, id";
constexpr const char* kAllParts =
    "SELECT id, song_id, part_type, label, text, chords_text FROM song_parts ORDER BY song_id, sort_order, id";
// song_fts can hold several rows for one song, one for each part; DISTINCT makes the limit count
// songs.
constexpr const char* kLyricsMatch = "SELECT DISTINCT song_id FROM song_fts WHERE song_fts MATCH ?1 LIMIT ?2";
constexpr const char* kPartsText = "SELECT song_id, text FROM song_parts";

std::string with_reason(const char* prefix, const sqlite::SqliteError& e) { return prefix + e.message; }

// The part columns from `first` on: part_type, label, text, chords_text.
std::optional<SongPart> read_part(const Statement& row, int first, std::string id) {
    auto type = row.text(first);
    auto label = row.text(first + 1);
    auto text = row.text(first + 2);
    // Two levels: the outer is empty when the value cannot be read, the inner when it is NULL. A
    // part without chords is thus kept, while one with an unreadable value is dropped.
    auto chords = row.nullable_text(first + 3);
    if (!type || !label || !text || !chords) return std::nullopt;
    return SongPart{std::move(id), std::move(*type), std::move(*label), std::move(*text), std::move(*chords)};
}

// Failures in preparing, binding, stepping and reading all give the same empty result, so callers
// cannot tell a failed query from an absent song.
std::optional<SongRow> first_row(sqlite3* db, const std::string& sql, const std::function<bool(Statement&)>& bind) {
    auto st = Statement::prepare(db, sql);
    if (!st || !bind(*st)) return std::nullopt;
    if (st->step() != Statement::Step::Row) return std::nullopt;
    return SongRow::read(*st);
}

}  // namespace

// Accepts -42, +7 and 007; refuses an empty text, a lone sign and spaces.
std::optional<std::int64_t> parse_i64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated as a negative number so that the minimum value fits.
    std::int64_t value = 0;
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        int d = c - '0';
        // Tests that value * 10 - d stays at or above kMin without overflowing; division rounds
        // toward zero, which is up for negatives. With value at -922337203685477580, digit 8 gives
        // that same bound and passes, while digit 9 gives -922337203685477579 and is refused.
        if (value < (kMin + d) / 10) return std::nullopt;
        value = value * 10 - d;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 without a minus stops
        // here.
        if (value == kMin) return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<SongRow> SongRow::read(const Statement& row) {
    auto id = row.integer(0);
    auto number = row.text(1);
    auto title = row.text(2);
    auto category = row.nullable_integer(3);
    auto key = row.nullable_text(4);
    auto flow = row.nullable_text(5);
    if (!id || !number || !title || !category || !key || !flow) return std::nullopt;
    // A NULL key and an empty one become the same here, while default_flow keeps NULL apart.
    return SongRow{*id, std::move(*number), std::move(*title), *category, key->value_or(""), std::move(*flow)};
}

Song SongRow::into_song(const std::string& collection_id, const std::string& collection_title, std::string category,
                        std::vector<SongPart> parts) && {
    // The strings are moved out, so the row is spent afterwards; the && qualifier makes callers
    // say so with std::move.
    Song s;
    s.id = domain::songbook::song_id(collection_id, id);
    s.collection_id = collection_id;
    s.collection = collection_title;
    s.number = std::move(number);
    s.title = std::move(title);
    s.category = std::move(category);
    s.key = std::move(key);
    s.parts = std::move(parts);
    s.default_flow = std::move(default_flow);
    return s;
}

std::vector<std::string> table_columns(sqlite3* db, std::string_view table) {
    std::vector<std::string> names;
    auto st = Statement::prepare(db, "PRAGMA table_info(" + std::string(table) + ")");
    if (!st) return names;
    while (st->step() == Statement::Step::Row)
        if (auto name = st->text(1)) names.push_back(std::move(*name));
    return names;
}

bool has_column(const std::vector<std::string>& columns, std::string_view name) {
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Adding 32 folds A to Z only, so the result does not depend on the locale; other
            // bytes must match exactly.
            char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] + 32) : a[i];
            char y = (b[i] >= 'A' && b[i] <= 'Z') ? char(b[i] + 32) : b[i];
            if (x != y) return false;
        }
        return true;
    };
    for (const auto& c : columns)
        if (same(c, name)) return true;
    return false;
}

std::string song_select_list(sqlite3* db) {
    auto columns = table_columns(db, "songs");
    std::string list = "id, number, title";
    for (const char* optional : {"category_id", "key", "default_flow"}) {
        list += ", ";
        // Naming a column the table lacks would make the prepare fail, and leaving it out would
        // shift later positions. Without key the list is id, number, title, category_id, NULL,
        // default_flow.
        list += has_column(columns, optional) ? optional : "NULL";
    }
    return list;
}

ModuleInfo read_info(sqlite3* db) {
    ModuleInfo info;
    auto st = Statement::prepare(db, "SELECT name, value FROM info");
    if (!st) return info;
    while (st->step() == Statement::Step::Row) {
        auto name = st->text(0);
        auto value = st->text(1);
        if (name && value) info.set(std::move(*name), std::move(*value));
    }
    return info;
}

std::map<std::int64_t, std::string> read_categories(sqlite3* db) {
    std::map<std::int64_t, std::string> names;
    auto st = Statement::prepare(db, "SELECT id, name FROM categories");
    if (!st) return names;
    while (st->step() == Statement::Step::Row) {
        auto id = st->integer(0);
        auto name = st->text(1);
        // If an id occurs twice, the later row's name replaces the earlier one.
        if (id && name) names[*id] = std::move(*name);
    }
    return names;
}

std::optional<std::string> category_name(sqlite3* db, std::int64_t category_id) {
    auto st = Statement::prepare(db, "SELECT name FROM categories WHERE id = ?1");
    if (!st || !st->bind(1, category_id) || st->step() != Statement::Step::Row) return std::nullopt;
    return st->text(0);
}

std::uint32_t count_songs(sqlite3* db) {
    auto st = Statement::prepare(db, "SELECT count(*) FROM songs");
    if (!st || st->step() != Statement::Step::Row) return 0;
    auto n = st->integer(0);
    // A count that does not fit 32 bits gives 0, not a truncated number.
    if (!n || *n < 0 || *n > std::numeric_limits<std::uint32_t>::max()) return 0;
    return static_cast<std::uint32_t>(*n);
}

app::Expected<app::Done, std::string> for_each_song_row(sqlite3* db, const std::string& select_list,
                                                        const std::function<bool(const Statement&)>& visit) {
    auto st = Statement::prepare(db, "SELECT " + select_list + " FROM songs ORDER BY sort_number, id");
    if (!st) return app::fail(with_reason("Failed to prepare songs query: ", st.error()));
    while (true) {
        auto step = st->step();
        if (step == Statement::Step::Done) return app::Done{};
        if (step == Statement::Step::Failed) return app::fail(with_reason("Failed to query songs: ", st->error()));
        // Stopping early is a success: the caller gets the same Done as after the last row.
        if (!visit(*st)) return app::Done{};
    }
}

app::Expected<std::vector<SongRow>, std::string> read_song_rows(sqlite3* db, const std::string& select_list) {
    std::vector<SongRow> rows;
    auto done = for_each_song_row(db, select_list, [&](const Statement& st) {
        if (auto row = SongRow::read(st)) rows.push_back(std::move(*row));
        // True even after an unreadable row, so that one bad row does not end the walk.
        return true;
    });
    if (!done) return app::fail(done.error());
    return rows;
}

app::Expected<std::vector<SongPart>, std::string> read_song_parts(sqlite3* db, const std::string& collection_id,
                                                                  std::int64_t song_row_id) {
    auto st = Statement::prepare(db, kPartsOfSong);
    if (!st) return app::fail(with_reason("Failed to prepare parts query: ", st.error()));
    if (!st->bind(1, song_row_id)) return app::fail(with_reason("Failed to query parts: ", st->error()));
    std::vector<SongPart> parts;
    while (true) {
        auto step = st->step();
        if (step == Statement::Step::Done) return parts;
        if (step == Statement::Step::Failed) return app::fail(with_reason("Failed to query parts: ", st->error()));
        auto id = st->integer(0);
        if (!id) continue;
        // Column 0 is the part's own row id, so the part columns start at 1. The id is built by
        // the same part_id call that write_parts uses to match incoming parts to rows.
        if (auto part = read_part(*st, 1, domain::songbook::part_id(collection_id, song_row_id, *id)))
            parts.push_back(std::move(*part));
    }
}

app::Expected<std::map<std::int64_t, std::vector<SongPart>>, std::string> read_all_parts(
    sqlite3* db, const std::string& collection_id) {
    auto st = Statement::prepare(db, kAllParts);
    if (!st) return app::fail(with_reason("Failed to prepare parts query: ", st.error()));
    std::map<std::int64_t, std::vector<SongPart>> by_song;
    while (true) {
        auto step = st->step();
        if (step == Statement::Step::Done) return by_song;
        if (step == Statement::Step::Failed) return app::fail(with_reason("Failed to query parts: ", st->error()));
        auto id = st->integer(0);
        auto song = st->integer(1);
        if (!id || !song) continue;
        // Column 1 is song_id here, so the part columns start at 2. A song without readable parts
        // gets no map entry, which callers must allow for.
        if (auto part = read_part(*st, 2, domain::songbook::part_id(collection_id, *song, *id)))
            by_song[*song].push_back(std::move(*part));
    }
}

std::optional<SongRow> find_song_row(sqlite3* db, const std::string& select_list, const std::string& key,
                                     bool prefixed) {
    const std::string head = "SELECT " + select_list + " FROM songs WHERE ";
    // A key that is not a 64-bit integer, such as 12a, can only be a song number, even after a
    // collection prefix.
    auto number = parse_i64(key);
    if (number && prefixed)
        return first_row(db, head + "id = ?1 LIMIT 1", [&](Statement& st) { return st.bind(1, *number); });
    // The key is bound in both forms: 012 is compared as row id 12 and as the text 012, with its
    // leading zero kept.
    if (number)
        return first_row(db, head + "id = ?1 OR number = ?2 LIMIT 1",
                         [&](Statement& st) { return st.bind(1, *number) && st.bind(2, std::string_view(key)); });
    return first_row(db, head + "number = ?1 LIMIT 1",
                     [&](Statement& st) { return st.bind(1, std::string_view(key)); });
}

app::Expected<std::optional<Song>, std::string> read_song(sqlite3* db, const std::string& collection_id,
                                                          const std::string& song_id) {
    auto title = read_info(db).songs_title(collection_id);
    auto key = domain::songbook::strip_collection_prefix(collection_id, song_id);
    // A shorter key means that a prefix was removed: song id c:42 in collection c leaves 42, and 2
    // < 4.
    bool prefixed = key.size() < song_id.size();
    auto row = find_song_row(db, song_select_list(db), key, prefixed);
    // Also reached when the lookup itself fails, as find_song_row does not tell the two apart.
    if (!row) return std::optional<Song>{};
    std::string category;
    // A category id without a readable name leaves the category empty; the song is still returned.
    if (row->category_id) category = category_name(db, *row->category_id).value_or("");
    auto parts = read_song_parts(db, collection_id, row->id);
    if (!parts) return app::fail(parts.error());
    return std::optional<Song>{std::move(*row).into_song(collection_id, title, std::move(category),
                                                         std::move(parts.value()))};
}

std::vector<std::int64_t> find_song_ids_by_lyrics(sqlite3* db, const std::string& query, std::size_t limit) {
    std::vector<std::int64_t> ids;
    std::unordered_set<std::int64_t> seen;
    // Keeps the order of first appearance; the scan below can meet a song once for each of its
    // parts.
    auto add = [&](std::int64_t id) {
        if (seen.insert(id).second) ids.push_back(id);
    };
    if (auto match = domain::songbook::fts_prefix_query(query)) {
        auto st = Statement::prepare(db, kLyricsMatch);
        if (st && st->bind(1, std::string_view(*match)) && st->bind(2, static_cast<std::int64_t>(limit))) {
            while (st->step() == Statement::Step::Row)
                if (auto id = st->integer(0)) add(*id);
        }
    }
    // The scan does not top up a full-text result that is below limit; it runs only when there was
    // no id at all.
    if (!ids.empty()) return ids;

    // No usable full-text table or no match: the parts' own text, one part at a time.
    auto st = Statement::prepare(db, kPartsText);
    if (!st) return ids;
    std::string normalized;
    while (ids.size() < limit && st->step() == Statement::Step::Row) {
        auto id = st->integer(0);
        // The view belongs to the current row, so it is used up before the next step. query is
        // compared as given with the normalised text, so it must already be in normalised form.
        auto text = st->text_view(1);
        if (!id || !text || !domain::songbook::may_contain_normalized(*text, query)) continue;
        domain::songbook::normalize_for_search_into(*text, normalized);
        if (normalized.find(query) != std::string::npos) add(*id);
    }
    return ids;
}

}  // namespace orvane::infra::songbook
