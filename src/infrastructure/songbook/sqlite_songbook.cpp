/*
 * Reads collections and songs from the files in one folder, opening a connection for each request
 * that needs one. An id is resolved to a path, the file is opened, and its rows are joined in
 * memory with the category names and, if wanted, the parts. titles_ keeps collection records and
 * title indexes between requests, each tied to a file stamp taken before the file was read. A kept
 * entry is therefore used only while the stamp still matches, and without a stamp nothing is kept.
 */
#include "infrastructure/songbook/sqlite_songbook.hpp"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "domain/songbook/search.hpp"
#include "infrastructure/fs/utf8.hpp"
#include "infrastructure/songbook/queries.hpp"

namespace orvane::infra::songbook {

namespace fs = std::filesystem;
using app::songbook::SourceError;
using domain::songbook::Collection;
using domain::songbook::Song;

namespace {

constexpr std::string_view kSuffix = kCollectionSuffix;

std::string collection_title(sqlite3* db, const std::string& id) { return read_info(db).songs_title(id); }

// A song without a category and one whose category row is missing both give an empty name.
std::string category_of(const std::map<std::int64_t, std::string>& names, const std::optional<std::int64_t>& id) {
    if (!id) return {};
    auto it = names.find(*id);
    return it == names.end() ? std::string() : it->second;
}

}  // namespace

fs::path songbooks_dir(const fs::path& data_dir) { return data_dir / kCollectionsFolder; }

std::optional<fs::path> SqliteSongbook::resolve(const std::string& id) const {
    // Comes first, because the id is about to be joined to the folder path.
    if (!file_name_ok_(id)) return std::nullopt;
    auto folder = directory_();
    std::error_code ec;
    // The suffixed name wins when both exist; the bare id is only a fallback. lock_resolved relies
    // on this order when it resolves a second time.
    for (auto candidate : {folder / (id + kCollectionSuffix), folder / id})
        if (fs::exists(fs::status(candidate, ec))) return candidate;
    return std::nullopt;
}

app::Expected<sqlite::Connection, SourceError> SqliteSongbook::open(const std::string& id) const {
    auto path = resolve(id);
    if (!path) return app::fail(SourceError::collection_not_found());
    return open_file(*path);
}

app::Expected<sqlite::Connection, SourceError> SqliteSongbook::open_file(const fs::path& path) const {
    auto db = sqlite::open_outside_database(path);
    if (!db) return app::fail(SourceError::failed("Failed to open sqlite: " + db.error().message));
    return std::move(db.value());
}

// Gives nothing when the file cannot be opened or read_info yields no record. The songs are
// counted through a callback, which uses the connection and so must not outlive this call.
std::optional<Collection> SqliteSongbook::describe(const fs::path& path, const std::string& id,
                                                   const std::string& file_name, sqlite::Access access) const {
    auto db = sqlite::open_outside_database(path, access);
    if (!db) return std::nullopt;
    sqlite3* conn = db->get();
    return read_info(conn).describe(id, file_name, [conn] { return count_songs(conn); });
}

std::vector<Collection> SqliteSongbook::collections() {
    std::vector<Collection> found;
    std::error_code ec;
    fs::directory_iterator it(directory_(), ec);
    // A folder that is missing or unreadable gives an empty list, not an error, and leaves the
    // kept records alone.
    if (ec) return found;
    std::set<std::string> listed;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const auto& path = it->path();
        // Kept apart from ec, which after the loop must say only whether the folder itself was
        // read to its end.
        std::error_code kind_ec;
        if (!fs::is_regular_file(path, kind_ec)) continue;  // follows symbolic links
        std::string name = path.filename().string();
        if (!infra::fs::is_valid_utf8(name) || !name.ends_with(kSuffix)) continue;
        // Listed before the file is read, so a file that cannot be described at the moment still
        // counts as present for keep_only.
        listed.insert(path.string());
        std::string id = name;
        while (id.ends_with(kSuffix)) id.resize(id.size() - kSuffix.size());
        // Stamped before it is read, as for the title index.
        auto stamp = stamp_file(path, titles_.changes(path));
        if (auto kept = stamp ? titles_.find_record(path, *stamp) : std::nullopt) {
            found.push_back(std::move(*kept));
        } else if (auto c = describe(path, id, name)) {
            if (stamp) titles_.store_record(path, *stamp, *c);
            found.push_back(std::move(*c));
        }
    }
    // The folder was read whole: what is kept for files no longer in it goes.
    if (!ec) titles_.keep_only(listed);
    // Titles compare byte by byte, so upper and lower case sort apart. Equal titles keep the order
    // in which the folder listed them.
    std::stable_sort(found.begin(), found.end(), [](const Collection& a, const Collection& b) { return a.title < b.title; });
    return found;
}

// Looks only for the suffixed name, without the fallback of resolve, and reads the file each time
// instead of using a kept record.
std::optional<Collection> SqliteSongbook::collection(const std::string& id) {
    std::string file_name = id + kCollectionSuffix;
    return describe(directory_() / file_name, id, file_name);
}

app::Expected<std::vector<Song>, SourceError> SqliteSongbook::songs(const std::string& collection_id,
                                                                    bool include_parts) {
    auto db = open(collection_id);
    if (!db) return app::fail(db.error());
    sqlite3* conn = db->get();
    auto title = collection_title(conn, collection_id);
    auto categories = read_categories(conn);
    // Parts of all songs are read in one go and handed out by song id below, which avoids a query
    // per song. Without include_parts the map stays empty and each song gets an empty list.
    std::map<std::int64_t, std::vector<domain::songbook::SongPart>> parts;
    if (include_parts) {
        auto all = read_all_parts(conn, collection_id);
        if (!all) return app::fail(SourceError::failed(all.error()));
        parts = std::move(all.value());
    }
    auto rows = read_song_rows(conn, song_select_list(conn));
    if (!rows) return app::fail(SourceError::failed(rows.error()));
    std::vector<Song> list;
    list.reserve(rows->size());
    for (auto& row : rows.value()) {
        std::vector<domain::songbook::SongPart> own;
        if (auto p = parts.find(row.id); p != parts.end()) own = std::move(p->second);
        auto category = category_of(categories, row.category_id);
        list.push_back(std::move(row).into_song(collection_id, title, std::move(category), std::move(own)));
    }
    return list;
}

app::Expected<std::optional<Song>, SourceError> SqliteSongbook::song(const std::string& collection_id,
                                                                     const std::string& song_id) {
    auto db = open(collection_id);
    if (!db) return app::fail(db.error());
    auto found = read_song(db->get(), collection_id, song_id);
    if (!found) return app::fail(SourceError::failed(found.error()));
    return std::move(found.value());
}

// Searches lyrics through the database, and numbers and titles through a kept index or else a full
// scan, which also builds the next index. The query is compared as it stands with normalized text,
// so it must arrive normalized; an empty one matches each row. Hits carry no parts.
app::Expected<std::vector<Song>, SourceError> SqliteSongbook::search(const std::string& collection_id,
                                                                     const std::string& query, bool lyrics,
                                                                     std::size_t limit) {
    auto path = resolve(collection_id);
    if (!path) return app::fail(SourceError::collection_not_found());
    // Stamped before anything is read, so an index built below is never taken for a later state.
    std::optional<FileStamp> stamp;
    std::shared_ptr<const TitleIndex> index;
    std::vector<std::int64_t> indexed;
    if (!lyrics) {
        stamp = stamp_file(*path, titles_.changes(*path));
        if (stamp) index = titles_.find(*path, *stamp);
        if (index) {
            indexed = index->find(query, limit);
            // A current index without a match settles the search, and the file is not even opened.
            if (indexed.empty()) return std::vector<Song>{};
        }
    }

    // Opened by the path that was stamped, not by resolving the id again, so that stamp, index and
    // rows belong to the same file name.
    auto db = open_file(*path);
    if (!db) return app::fail(db.error());
    sqlite3* conn = db->get();
    auto title = collection_title(conn, collection_id);
    auto categories = read_categories(conn);
    auto select = song_select_list(conn);
    std::vector<Song> hits;
    auto take = [&](SongRow&& row) {
        // Looked up before the row is moved from on the next line.
        auto category = category_of(categories, row.category_id);
        hits.push_back(std::move(row).into_song(collection_id, title, std::move(category), {}));
    };
    auto by_id = sqlite::Statement::prepare(conn, "SELECT " + select + " FROM songs WHERE id = ?1 LIMIT 1");
    auto row_by_id = [&](std::int64_t id) -> std::optional<SongRow> {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset, and
        // this one serves many ids.
        by_id->reset();
        if (!by_id->bind(1, id) || by_id->step() != sqlite::Statement::Step::Row) return std::nullopt;
        return SongRow::read(*by_id);
    };

    if (lyrics) {
        auto ids = find_song_ids_by_lyrics(conn, query, limit);
        if (!by_id) return hits;
        for (auto id : ids)
            if (auto row = row_by_id(id)) take(std::move(*row));
        return hits;
    }

    // Buffers shared on purpose: matches fills them with the normalized number and title, and the
    // scan then passes them to built->add. So matches must run for each row before it is indexed,
    // hit or not.
    std::string number, name;
    auto matches = [&](const SongRow& row) {
        domain::songbook::normalize_for_search_into(row.number, number);
        domain::songbook::normalize_for_search_into(row.title, name);
        return number.find(query) != std::string::npos || name.find(query) != std::string::npos;
    };
    if (index && by_id) {
        // Each row is read afresh and checked: a row that is gone or no longer matches means
        // the index is out of date, and the scan below answers instead.
        bool current = true;
        for (auto id : indexed) {
            auto row = row_by_id(id);
            if (!row || !matches(*row)) {
                current = false;
                break;
            }
            take(std::move(*row));
        }
        if (current) return hits;
        // The scan starts from the first row again, so hits already taken from the outdated index
        // would appear twice.
        hits.clear();
    }

    // The rows come in sort_number order, so the first `limit` matches are the answer. The scan
    // goes on past them to index every title, unless the file could not be stamped.
    auto built = std::make_shared<TitleIndex>();
    // Turns false for good at the first repeated id or refused add; from then on the scan only has
    // to fill the hits.
    bool indexing = stamp.has_value();
    std::unordered_set<std::int64_t> ids;
    auto scanned = for_each_song_row(conn, select, [&](const sqlite::Statement& st) {
        // A row with a value that fails to read is skipped whole.
        auto row = SongRow::read(st);
        // True means go on: one bad row ends neither the search nor the indexing, it is just
        // absent from both.
        if (!row) return true;
        bool hit = matches(*row);
        // A file whose ids repeat cannot be answered from an index of ids.
        if (indexing) indexing = ids.insert(row->id).second && built->add(row->id, number, name);
        if (hit && hits.size() < limit) take(std::move(*row));
        // With a limit of 2 and 500 rows, an indexing scan visits all 500 but keeps the first 2
        // matches. If indexing stops at row 10, the scan ends as soon as 2 matches are found.
        return indexing || hits.size() < limit;
    });
    // A failure after the first `limit` matches is one the answer never reached.
    if (!scanned && hits.size() < limit) return app::fail(SourceError::failed(scanned.error()));
    // Only a complete scan is stored, since an index lacking rows would later give false empty
    // answers. It goes under the stamp taken at the start: if the file changed meanwhile, the next
    // stamp differs and this index is not used.
    if (scanned && indexing) titles_.store(*path, *stamp, std::move(built));
    return hits;
}

}  // namespace orvane::infra::songbook
