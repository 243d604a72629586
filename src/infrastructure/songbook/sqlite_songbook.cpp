#include "infrastructure/songbook/sqlite_songbook.hpp"

#include <algorithm>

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

std::string category_of(const std::map<std::int64_t, std::string>& names, const std::optional<std::int64_t>& id) {
    if (!id) return {};
    auto it = names.find(*id);
    return it == names.end() ? std::string() : it->second;
}

}  // namespace

fs::path songbooks_dir(const fs::path& data_dir) { return data_dir / kCollectionsFolder; }

std::optional<fs::path> SqliteSongbook::resolve(const std::string& id) const {
    if (!file_name_ok_(id)) return std::nullopt;
    auto folder = directory_();
    std::error_code ec;
    for (auto candidate : {folder / (id + kCollectionSuffix), folder / id})
        if (fs::exists(fs::status(candidate, ec))) return candidate;
    return std::nullopt;
}

app::Expected<sqlite::Connection, SourceError> SqliteSongbook::open(const std::string& id) const {
    auto path = resolve(id);
    if (!path) return app::fail(SourceError::collection_not_found());
    auto db = sqlite::open_outside_database(*path);
    if (!db) return app::fail(SourceError::failed("Failed to open sqlite: " + db.error().message));
    return std::move(db.value());
}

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
    if (ec) return found;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const auto& path = it->path();
        std::error_code kind_ec;
        if (!fs::is_regular_file(path, kind_ec)) continue;  // follows symbolic links
        std::string name = path.filename().string();
        if (!infra::fs::is_valid_utf8(name) || !name.ends_with(kSuffix)) continue;
        std::string id = name;
        while (id.ends_with(kSuffix)) id.resize(id.size() - kSuffix.size());
        if (auto c = describe(path, id, name)) found.push_back(std::move(*c));
    }
    std::stable_sort(found.begin(), found.end(), [](const Collection& a, const Collection& b) { return a.title < b.title; });
    return found;
}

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

app::Expected<std::vector<Song>, SourceError> SqliteSongbook::search(const std::string& collection_id,
                                                                     const std::string& query, bool lyrics,
                                                                     std::size_t limit) {
    auto db = open(collection_id);
    if (!db) return app::fail(db.error());
    sqlite3* conn = db->get();
    auto title = collection_title(conn, collection_id);
    auto categories = read_categories(conn);
    auto select = song_select_list(conn);
    std::vector<Song> hits;
    auto take = [&](SongRow&& row) {
        auto category = category_of(categories, row.category_id);
        hits.push_back(std::move(row).into_song(collection_id, title, std::move(category), {}));
    };

    if (lyrics) {
        auto ids = find_song_ids_by_lyrics(conn, query, limit);
        auto st = sqlite::Statement::prepare(conn, "SELECT " + select + " FROM songs WHERE id = ?1 LIMIT 1");
        if (!st) return hits;
        for (auto id : ids) {
            st->reset();
            if (!st->bind(1, id) || st->step() != sqlite::Statement::Step::Row) continue;
            if (auto row = SongRow::read(*st)) take(std::move(*row));
        }
        return hits;
    }

    // The rows come in sort_number order, so the first `limit` matches are taken as they stream.
    std::string normalized;
    auto contains = [&](std::string_view raw) {
        if (!domain::songbook::may_contain_normalized(raw, query)) return false;
        domain::songbook::normalize_for_search_into(raw, normalized);
        return normalized.find(query) != std::string::npos;
    };
    auto scanned = for_each_song_row(conn, select, [&](const sqlite::Statement& st) {
        auto number = st.text_view(1);
        auto name = st.text_view(2);
        // A row whose number or title fails to read is skipped whole, as SongRow::read would.
        if (number && name && (contains(*number) || contains(*name)))
            if (auto row = SongRow::read(st)) take(std::move(*row));
        return hits.size() < limit;
    });
    if (!scanned) return app::fail(SourceError::failed(scanned.error()));
    return hits;
}

}  // namespace orvane::infra::songbook
