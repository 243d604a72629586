// A song search as the route reads its query string: the strict query reader, the search
// request, the normalised text and the full-text query made from it, run against an FTS5 table
// like a collection's. The normalised text is its own normal form; the full-text query is always
// valid FTS5 (a syntax error would silently turn a search into a full scan); and the quick
// pre-test never rules out a text whose normal form holds the query.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "domain/songbook/search.hpp"
#include "host/http/query_fields.hpp"
#include "host/http/url.hpp"

namespace {

namespace song = orvane::domain::songbook;

void check(bool ok) {
    if (!ok) std::abort();
}

struct Collection {
    sqlite3* db = nullptr;
    sqlite3_stmt* match = nullptr;
    Collection() {
        check(sqlite3_open(":memory:", &db) == SQLITE_OK);
        check(sqlite3_exec(db,
                           "CREATE VIRTUAL TABLE song_fts USING fts5(song_id UNINDEXED, number, title, alt_title, "
                           "content);"
                           "INSERT INTO song_fts VALUES (1, '12', 'Блаженны нищие духом', '', 'Ёлка и мёд'),"
                           "(2, '7a', 'Amazing Grace', '', 'how sweet the sound');",
                           nullptr, nullptr, nullptr) == SQLITE_OK);
        check(sqlite3_prepare_v2(db, "SELECT DISTINCT song_id FROM song_fts WHERE song_fts MATCH ?1 LIMIT ?2", -1,
                                 &match, nullptr) == SQLITE_OK);
    }
    ~Collection() {
        sqlite3_finalize(match);
        sqlite3_close(db);
    }

    void run(const std::string& query) {
        sqlite3_reset(match);
        sqlite3_bind_text(match, 1, query.data(), static_cast<int>(query.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(match, 2, 200);
        int rc;
        while ((rc = sqlite3_step(match)) == SQLITE_ROW) {
        }
        check(rc == SQLITE_DONE);
    }
};

void check_query(std::string_view raw) {
    auto normalized = song::normalize_for_search(raw);
    check(orvane::host::http::valid_utf8(normalized));
    check(song::normalize_for_search(normalized) == normalized);
    // Each word start of the normal form, taken as a query, passes the pre-test on the raw text.
    for (std::size_t at = 0, starts = 0; at < normalized.size() && starts < 8; ++starts) {
        check(song::may_contain_normalized(raw, std::string_view(normalized).substr(at)));
        at = normalized.find(' ', at);
        if (at == std::string::npos) break;
        ++at;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace http = orvane::host::http;
    static Collection collection;
    std::string_view input(reinterpret_cast<const char*>(data), size);

    // The bytes as they would come undecoded, too: a text field holds what a client typed.
    check_query(input);

    auto read = http::QueryFields::read(input, {"q", "mode", "collections", "limit"});
    auto* fields = std::get_if<http::QueryFields>(&read);
    if (!fields) {
        check(std::get<http::HttpResponse>(read).status == 400);
        return 0;
    }
    auto limit = fields->unsigned_number("limit");
    if (!std::holds_alternative<std::optional<std::uint64_t>>(limit)) return 0;
    auto request = song::SearchRequest::make(fields->text("q").value_or(""), fields->text("mode"),
                                             fields->text("collections"),
                                             std::get<std::optional<std::uint64_t>>(limit));
    check(request.limit >= 1 && request.limit <= song::kMaxSearchLimit);
    check(!request.collections || !request.collections->empty());
    check_query(fields->text("q").value_or(""));
    if (auto match = song::fts_prefix_query(request.query)) collection.run(*match);
    else check(request.query.empty());
    return 0;
}
