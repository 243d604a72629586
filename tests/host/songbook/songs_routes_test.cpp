// The songs reading routes on the running server (in process, port 0), over collection files
// written with SQL into a fresh data directory.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/app_server.hpp"
#include "support/http_client.hpp"
#include "support/scratch_dir.hpp"
#include "support/songbook_files.hpp"

namespace orvane::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Rows of the collection "hymns". Row 7 is numbered 12 and row 12 is numbered 7, so each way
// of naming a song finds a different one.
const std::string kHymns = std::string(test::kFullSongbookSchema) + R"sql(
INSERT INTO info VALUES ('title', 'Гимны'), ('short_name', 'ГМ'), ('language', 'ru'),
                        ('description', 'Сборник гимнов'), ('songs_count', '3');
INSERT INTO categories (id, name) VALUES (1, 'Хвала');
INSERT INTO songs (id, number, title, category_id, key, default_flow, sort_number) VALUES
    (7, '12', 'Свят', 1, 'G', 'V1 C V1', 2),
    (12, '7', 'Ёлка', NULL, NULL, NULL, 1),
    (3, '12а', 'Бог', 9, 'D', NULL, 3);
INSERT INTO song_parts (id, song_id, part_type, label, text, chords_text, sort_order) VALUES
    (41, 7, 'chorus', 'Припев', 'Аллилуйя, аллилуйя', NULL, 2),
    (40, 7, 'verse', 'Куплет 1', 'Свят, свят, свят Господь', 'G D G', 1),
    (50, 12, 'verse', '1', 'Наряжали ёлку всем двором', NULL, 1),
    (60, 99, 'verse', '1', 'Без песни', NULL, 1);
INSERT INTO song_fts (song_id, number, title, content) SELECT p.song_id, s.number, s.title, p.text
    FROM song_parts p JOIN songs s ON s.id = p.song_id;
)sql";

// The least a collection file can be: songs with the three required columns and sort_number.
std::string bare_songs(const std::string& rows) {
    // The rows are pasted in as VALUES tuples in the order id, number, title, sort_number. There
    // is no info table, so title and language fall back to defaults, and no song_parts table, so a
    // file made from this alone can be read only with fields=headers.
    return "CREATE TABLE songs (id INTEGER PRIMARY KEY, number TEXT, title TEXT, sort_number REAL);"
           "INSERT INTO songs (id, number, title, sort_number) VALUES " + rows + ";";
}

// Each test gets its own empty data directory and its own running server. The server is up before
// the test body starts, so every file a test adds appears under a live server, with no restart or
// reload step.
class SongsRoutesTest : public ::testing::Test {
protected:
    // Returns the path of the written file, which the corruption test needs in order to damage a
    // table afterwards.
    fs::path add(const std::string& id, const std::string& sql) { return test::write_collection(data.path(), id, sql); }
    // Only names the path and creates nothing; the first test relies on the folder being absent.
    fs::path folder() const { return data.path() / "songbook_modules"; }

    test::Reply get(const std::string& target) { return test::get(port, target); }
    // A wrong status is recorded but does not stop the test, and parsing runs with exceptions off,
    // so a plain-text error body gives a discarded value instead of a throw. Expectations on the
    // result then fail in the calling test.
    json get_json(const std::string& target, unsigned status = 200) {
        auto reply = get(target);
        EXPECT_EQ(reply.status, status) << target << ": " << reply.body;
        return json::parse(reply.body, nullptr, false);
    }
    // Keeps the order of the list, so comparing the result checks sorting as well as content. An
    // item that lacks the key or holds a non-string throws, which fails the test.
    std::vector<std::string> values(const json& list, const char* key) {
        std::vector<std::string> out;
        for (const auto& item : list) out.push_back(item.at(key).get<std::string>());
        return out;
    }

    // The order of these three members matters: the server is built from the path of data, and
    // port is read from the server. Destruction runs in reverse, so the server is gone before its
    // directory object is.
    orvane::testing::ScratchDir data;
    test::AppServer server{data.path(), false};
    std::uint16_t port = server.port();
};

// With no folder, the list and the search answer an empty array, while naming a collection is a
// 404. The last check makes sure that none of these reads made the folder as a side effect.
TEST_F(SongsRoutesTest, CollectionListWithoutAFolderIsEmptyAndCreatesNothing) {
    EXPECT_EQ(get("/api/v1/songs/collections").body, "[]");
    EXPECT_EQ(get("/api/v1/songs/hymns").status, 404u);
    EXPECT_EQ(get("/api/v1/songs/search?q=x").body, "[]");
    EXPECT_FALSE(fs::exists(folder()));
}

// Mixes well-formed collections with entries that must be left out or shown with fallback values.
// Three entries never reach the list: the upper-case suffix, the directory with a matching name
// and the text file.
TEST_F(SongsRoutesTest, CollectionListRecordsInTitleByteOrderWithSkippedFiles) {
    add("hymns", kHymns);
    add("a", "CREATE TABLE info (name, value); INSERT INTO info VALUES ('title', 'Б');" + bare_songs("(1, '1', 'x', 1)"));
    // The count 250 is an integer here, whereas hymns stores '3' as text. Only the text form is
    // taken, so this collection reports its 2 real rows.
    add("b", "CREATE TABLE info (name, value); INSERT INTO info VALUES ('title', 'A'), ('songs_count', 250);" +
                 bare_songs("(1, '1', 'x', 1), (2, '2', 'y', 2)"));
    add("c", bare_songs("(1, '1', 'x', 1)"));
    // The byte FF can never occur in UTF-8, so this title is unusable and the record falls back to
    // the id.
    add("bad_title", "CREATE TABLE info (name, value); INSERT INTO info VALUES ('title', CAST(x'FF' AS TEXT));" +
                         bare_songs("(1, '1', 'x', 1)"));
    // The suffix fits but the content is no SQLite database. The file is still listed, with its id
    // as title and a song count of 0.
    std::ofstream(folder() / "x.sng.sqlite3") << "this is not a database";
    // The suffix is compared with case, so a valid database under this name stays out of the list.
    test::run_sql(folder() / "Upper.SNG.SQLITE3", bare_songs("(1, '1', 'x', 1)"));
    fs::create_directories(folder() / "dir.sng.sqlite3");
    std::ofstream(folder() / "notes.txt") << "ignored";

    auto reply = get("/api/v1/songs/collections");
    ASSERT_EQ(reply.status, 200u);
    auto list = json::parse(reply.body);
    // A, bad title (the id, "_" as a space), c, x, Б, Гимны: by the bytes of the titles.
    EXPECT_EQ(values(list, "id"), (std::vector<std::string>{"b", "bad_title", "c", "x", "a", "hymns"}));
    // ASCII titles sort before Cyrillic ones because their bytes are smaller. Among the Cyrillic
    // ones, Б is D0 91 and Г is D0 93, so "Б" precedes "Гимны".
    EXPECT_EQ(values(list, "title"), (std::vector<std::string>{"A", "bad title", "c", "x", "Б", "Гимны"}));
    EXPECT_EQ(list[0]["songsCount"], 2) << "an info count stored as a number is skipped, so the songs are counted";
    // Shows every fallback at once: title and short name from the id, language "ru", count 0 and
    // no description key. Comparing parsed values ignores key order, so the next check looks at
    // the raw text.
    EXPECT_EQ(list[3], json::parse(R"({"id":"x","title":"x","shortName":"x","language":"ru","songsCount":0,
                                       "fileName":"x.sng.sqlite3"})"));
    EXPECT_NE(reply.body.find(R"({"id":"hymns","title":"Гимны","shortName":"ГМ","language":"ru","songsCount":3,)"
                              R"("description":"Сборник гимнов","fileName":"hymns.sng.sqlite3"})"),
              std::string::npos)
        << "declared key order with the description";
    // An absent description leaves the key out altogether; it is not sent as null or as an empty
    // string.
    EXPECT_FALSE(list[2].contains("description"));
}

// The server has already answered once without a folder, so a remembered empty list would fail
// here.
TEST_F(SongsRoutesTest, AFileCopiedInWhileRunningIsListedAtOnce) {
    EXPECT_EQ(get("/api/v1/songs/collections").body, "[]");
    // The database is finished outside the folder and then copied in, so no half-written
    // collection is ever visible there. The songs request asks for headers because this file has
    // no song_parts table.
    test::run_sql(data.path() / "later.tmp", bare_songs("(1, '1', 'x', 1)"));
    fs::create_directories(folder());
    fs::copy_file(data.path() / "later.tmp", folder() / "later.sng.sqlite3");
    EXPECT_EQ(values(get_json("/api/v1/songs/collections"), "id"), std::vector<std::string>{"later"});
    EXPECT_EQ(get_json("/api/v1/songs/later?fields=headers").size(), 1u);
}

// Covers the list route: order, exact JSON, missing values, the fields switch and the search
// filter. The filter folds case and treats ё as е: "ЕЛКУ" finds row 12 through its lyric "ёлку",
// since the title has "Ёлка".
TEST_F(SongsRoutesTest, OneCollectionsSongsWithOrWithoutParts) {
    add("hymns", kHymns);
    auto reply = get("/api/v1/songs/hymns");
    ASSERT_EQ(reply.status, 200u);
    auto songs = json::parse(reply.body);
    EXPECT_EQ(values(songs, "id"), (std::vector<std::string>{"hymns:12", "hymns:7", "hymns:3"}));  // by sort_number
    // Compared as text because json sorts its keys and would hide the sent order. Part 41 is
    // inserted before part 40 but has sort_order 2, so it must come second. A part id joins
    // collection, song row and part row, and a NULL chords_text drops its key.
    EXPECT_NE(reply.body.find(
                  R"({"id":"hymns:7","collectionId":"hymns","collection":"Гимны","number":"12","title":"Свят",)"
                  R"("category":"Хвала","key":"G","defaultFlow":"V1 C V1","parts":[)"
                  R"({"id":"hymns-7-40","type":"verse","label":"Куплет 1","text":"Свят, свят, свят Господь","chordsText":"G D G"},)"
                  R"({"id":"hymns-7-41","type":"chorus","label":"Припев","text":"Аллилуйя, аллилуйя"}]})"),
              std::string::npos)
        << reply.body;
    // Row 12 comes first in sort order. Its NULL category and key become empty strings, while its
    // NULL default_flow leaves the key out.
    EXPECT_EQ(songs[0]["category"], "") << "no category";
    EXPECT_EQ(songs[0]["key"], "");
    EXPECT_FALSE(songs[0].contains("defaultFlow"));
    EXPECT_EQ(songs[2]["category"], "") << "a category id that names no row";
    EXPECT_EQ(songs[2]["parts"], json::array());

    // An additional parameter does not disturb the switch; the parts array stays present but
    // empty.
    for (const char* target : {"/api/v1/songs/hymns?fields=headers", "/api/v1/songs/hymns?fields=headers&x=1"})
        for (const auto& song : get_json(target)) EXPECT_EQ(song["parts"], json::array()) << target;
    // Only the exact value "headers" turns parts off. Different case or a longer word gives the
    // full read, so index 1, which is hymns:7, keeps its two parts.
    for (const char* target : {"/api/v1/songs/hymns?fields=Headers", "/api/v1/songs/hymns?fields=headers2"})
        EXPECT_EQ(get_json(target)[1]["parts"].size(), 2u) << target;

    // The filter matches lyrics only when the parts are read.
    EXPECT_EQ(values(get_json("/api/v1/songs/hymns?search=ЕЛКУ"), "title"), std::vector<std::string>{"Ёлка"});
    EXPECT_EQ(values(get_json("/api/v1/songs/hymns?search=господь"), "title"), std::vector<std::string>{"Свят"});
    // The word stands only in the lyrics of row 7, so without parts there is nothing left to
    // match.
    EXPECT_TRUE(get_json("/api/v1/songs/hymns?search=господь&fields=headers").empty());
    // Matches the numbers "12" and "12а". Row 12 is not found by its row id, because its number is
    // 7; a third result would mean that ids are searched too.
    EXPECT_EQ(get_json("/api/v1/songs/hymns?search=12").size(), 2u);
    // A plus sign in a query string stands for a space, so this filter is blank and lets all three
    // songs through.
    EXPECT_EQ(get_json("/api/v1/songs/hymns?search=+++").size(), 3u);
    // A parameter given twice is refused; neither value silently wins.
    EXPECT_EQ(get("/api/v1/songs/hymns?search=a&search=b").status, 400u);
}

// Each file breaks at a different step, so the error text tells which step ran first and whether
// it failed on preparing the query or on reading rows.
TEST_F(SongsRoutesTest, ReadFailuresOfOneCollectionAnswerTheirText) {
    add("no_songs", "CREATE TABLE info (name, value);");
    add("no_parts", bare_songs("(1, '1', 'Один', 1)"));
    auto corrupt_songs = add("corrupt_songs", kHymns);
    test::corrupt_table(corrupt_songs, "songs");
    auto corrupt_parts = add("corrupt_parts", kHymns);
    test::corrupt_table(corrupt_parts, "song_parts");
    // The songs view has every column the query needs, but its title comes from a function that
    // SQLite refuses to run here. The failure therefore arises while preparing the query, not as a
    // missing table.
    add("unsafe_view", "CREATE TABLE raw (id INTEGER PRIMARY KEY, number TEXT, title TEXT, sort_number REAL);"
                       "INSERT INTO raw VALUES (1, '1', 'x', 1);"
                       "CREATE VIEW songs AS SELECT id, number, fts5_source_id() AS title, NULL AS category_id,"
                       " NULL AS key, NULL AS default_flow, sort_number FROM raw;");
    struct Case {
        std::string target;
        unsigned status;
        std::string error;
    };
    // no_songs lacks both tables: a full read reports song_parts, a headers read reports songs.
    // Asking it for one song gives 404, since the failed lookup counts as not found, while
    // no_parts finds its song and then fails on the parts.
    const Case cases[] = {
        {"/api/v1/songs/missing", 404, "collection_not_found"},
        {"/api/v1/songs/no_songs", 500, "Failed to prepare parts query: no such table: song_parts"},  // parts first
        {"/api/v1/songs/no_songs?fields=headers", 500, "Failed to prepare songs query: no such table: songs"},
        {"/api/v1/songs/no_parts", 500, "Failed to prepare parts query: no such table: song_parts"},
        {"/api/v1/songs/corrupt_songs?fields=headers", 500, "Failed to query songs: database disk image is malformed"},
        {"/api/v1/songs/corrupt_parts", 500, "Failed to query parts: database disk image is malformed"},
        {"/api/v1/songs/corrupt_parts/corrupt_parts:7", 500, "Failed to query parts: database disk image is malformed"},
        {"/api/v1/songs/unsafe_view?fields=headers", 500, "Failed to prepare songs query: unsafe use of fts5_source_id()"},
        {"/api/v1/songs/no_parts/1", 500, "Failed to prepare parts query: no such table: song_parts"},
        {"/api/v1/songs/no_songs/1", 404, "song_not_found"},
    };
    for (const auto& c : cases) {
        auto reply = get(c.target);
        EXPECT_EQ(reply.status, c.status) << c.target;
        // The whole body is compared, so the SQLite text must arrive unchanged and with no other
        // keys beside "error".
        EXPECT_EQ(reply.body, json({{"error", c.error}}).dump()) << c.target;
    }
    // The same file that gave a 500 above answers normally once parts are not needed. The search
    // below likewise finds a song in corrupt_parts, whose songs table is intact.
    EXPECT_EQ(get_json("/api/v1/songs/no_parts?fields=headers").size(), 1u);
    // A collection that cannot be read adds nothing to a search; the others still answer.
    EXPECT_EQ(values(get_json("/api/v1/songs/search?q=свят"), "id"), std::vector<std::string>{"corrupt_parts:7"});
}

TEST_F(SongsRoutesTest, FilesWithoutTheOptionalColumnsOrWithBadRowsStillRead) {
    // Rows 2, 3 and 4 each have one bad value: a NULL title, a title that is not UTF-8, and a
    // number kept as a blob, which TEXT affinity does not convert. Row 2 sorts first, so a bad row
    // must be skipped and not end the read. Parts 2 and 3 have the same kinds of fault in their
    // text.
    add("plain", bare_songs("(1, '1', 'Первая', 2), (2, '2', NULL, 1), (3, '3', CAST(x'C0AF' AS TEXT), 3),"
                            "(4, x'34', 'A number stored as a blob', 4), (5, '5', 'Пятая', 5)") +
                     "CREATE TABLE song_parts (id INTEGER PRIMARY KEY, song_id INTEGER, part_type TEXT, label TEXT,"
                     " text TEXT, chords_text TEXT, sort_order INTEGER);"
                     "INSERT INTO song_parts VALUES (1, 1, 'verse', '1', 'Текст', NULL, 1),"
                     " (2, 1, 'verse', '2', NULL, NULL, 2), (3, 1, 'verse', '3', CAST(x'FF' AS TEXT), NULL, 3);");
    auto reply = get("/api/v1/songs/plain");
    ASSERT_EQ(reply.status, 200u);
    // Only songs 1 and 5 remain, and song 1 keeps only its good part. The columns category_id, key
    // and default_flow do not exist in this file, yet the output equals that of NULL values.
    EXPECT_EQ(reply.body,
              R"([{"id":"plain:1","collectionId":"plain","collection":"plain","number":"1","title":"Первая",)"
              R"("category":"","key":"","parts":[{"id":"plain-1-1","type":"verse","label":"1","text":"Текст"}]},)"
              R"({"id":"plain:5","collectionId":"plain","collection":"plain","number":"5","title":"Пятая",)"
              R"("category":"","key":"","parts":[]}])");
    // A row left out of the list cannot be reached by its id either; it answers as if it did not
    // exist.
    EXPECT_EQ(get("/api/v1/songs/plain/2").body, R"({"error":"song_not_found"})") << "NULL title";
    EXPECT_EQ(get("/api/v1/songs/plain/3").body, R"({"error":"song_not_found"})") << "title not UTF-8";
    EXPECT_EQ(get_json("/api/v1/songs/plain/plain:5")["title"], "Пятая");
}

// Walks the ways to name a song: a prefixed row id, a bare row id and a song number. A bare id is
// tried as a row id before it is tried as a number, as the last case shows: "7" gives row 7, not
// row 12, which is numbered 7.
TEST_F(SongsRoutesTest, OneSongByEachIdForm) {
    add("hymns", kHymns);
    // The same rows under a second id, so "other:7" is a real song. Asking for it under hymns must
    // still fail.
    add("other", kHymns);
    struct Case {
        // Both go into the URL as they stand, so anything outside plain ASCII has to be
        // percent-encoded in the table.
        std::string collection, id;
        std::string want;  // the song's id, or the error code
    };
    // An encoded slash stays inside one path segment and is decoded afterwards. Joined to the
    // folder, the third-last group of ids such as "..%2Fsongbook_modules%2Fhymns" would lead back
    // to a real file, so an id must be refused as a path; nor are spaces around an id trimmed.
    const Case cases[] = {
        {"hymns", "hymns:7", "hymns:7"},     // a row id only, although row 12 is numbered 7
        {"hymns", "hymns:12", "hymns:12"},
        {"hymns", "3", "hymns:3"},           // a bare number as the row id
        {"hymns", "12%D0%B0", "hymns:3"},    // 12а: a number, percent-encoded
        {"hymns", "hymns:abc", "song_not_found"},
        {"hymns", "other:7", "song_not_found"},  // another collection's prefix is looked up as a number
        {"hymns", "hymns:", "song_not_found"},
        {"hymns", "99", "song_not_found"},
        {"hymns", "%FF", "song_not_found"},
        {"missing", "1", "collection_not_found"},
        {"%2F", "1", "collection_not_found"},
        {"..%2Fsongbook_modules%2Fhymns", "1", "collection_not_found"},
        {"%20hymns", "1", "collection_not_found"},
        {"hymns%20", "1", "collection_not_found"},
        {"%FF", "1", "collection_not_found"},
        {"hymns.sng.sqlite3", "7", "hymns.sng.sqlite3:7"},  // a file named exactly as the id
    };
    for (const auto& c : cases) {
        auto target = "/api/v1/songs/" + c.collection + "/" + c.id;
        auto reply = get(target);
        auto body = json::parse(reply.body);
        // One table serves both outcomes: a found song is compared by id, a refusal by its error
        // code. An unexpected 200 fails too, because no song id equals an error code.
        if (reply.status == 200) EXPECT_EQ(body["id"], c.want) << target;
        else EXPECT_EQ(body["error"], c.want) << target << " " << reply.status;
    }
    auto song = get_json("/api/v1/songs/hymns/hymns:7");
    EXPECT_EQ(values(song["parts"], "id"), (std::vector<std::string>{"hymns-7-40", "hymns-7-41"}));
    EXPECT_EQ(song["parts"][0]["chordsText"], "G D G");
    EXPECT_FALSE(song["parts"][1].contains("chordsText"));
    EXPECT_FALSE(get_json("/api/v1/songs/hymns/hymns:12").contains("defaultFlow"));
    // SQLite by default creates a database that it is asked to open and cannot find. Only the two
    // added files may be here after the lookups of missing names.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 2) << "nothing created";
}

// Ranking and limit interact: matches are gathered in collection order until the limit is used up,
// and only those gathered are ranked.
TEST_F(SongsRoutesTest, GlobalSearchRanksTitleHitsAndSpendsTheLimitPerCollection) {
    // All five rows match "12". The exact number comes first, then numbers that begin with it
    // (12а, 120), then one that contains it (112), and last the song that has it only in the
    // title. With limit=2 the rows with sort_number 1 and 2 are taken, so the exact match is not
    // among them.
    add("numbers", std::string(test::kFullSongbookSchema) +
                       "INSERT INTO songs (id, number, title, sort_number) VALUES (1, '5', 'Псалом 12', 1),"
                       " (2, '112', 'Аллилуйя', 2), (3, '12а', 'Бог', 3), (4, '120', 'Велик', 4), (5, '12', 'Свят', 5);");
    EXPECT_EQ(values(get_json("/api/v1/songs/search?q=12"), "number"),
              (std::vector<std::string>{"12", "12а", "120", "112", "5"}));
    EXPECT_EQ(values(get_json("/api/v1/songs/search?q=12&limit=2"), "number"),
              (std::vector<std::string>{"112", "5"}))
        << "the first two matches in sort order, then ranked";

    // second starts as a copy of first, so both open a transaction that the COMMIT further down
    // closes. One transaction spares SQLite a commit for each of the 80 inserts.
    std::string first = std::string(test::kFullSongbookSchema) + "BEGIN;", second = first;
    for (int i = 0; i < 80; ++i) {
        first += "INSERT INTO songs (number, title, sort_number) VALUES ('" + std::to_string(i) + "', 'Хвала', " +
                 std::to_string(i) + ");";
        second += "INSERT INTO songs (number, title, sort_number) VALUES ('" + std::to_string(i) + "', 'хвала', " +
                  std::to_string(i) + ");";
    }
    // The titles A and B fix the order in which the two collections are searched.
    add("first", first + "INSERT INTO info VALUES ('title', 'A'); COMMIT;");
    add("second", second + "INSERT INTO info VALUES ('title', 'B'); COMMIT;");
    auto all = get_json("/api/v1/songs/search?q=ХВАЛА");
    ASSERT_EQ(all.size(), 100u);
    // Without a limit parameter 100 songs come back. The first collection uses 80 and leaves 20
    // for the second, at indexes 80 to 99 with the numbers 0 to 19.
    EXPECT_EQ(all[79]["collectionId"], "first");
    EXPECT_EQ(all[80]["collectionId"], "second");
    EXPECT_EQ(all[99]["number"], "19");
    // Spaces around a name and empty entries in the list are dropped, and a limit of 1000 is
    // accepted. Names are matched with case, as the next line shows.
    EXPECT_EQ(get_json("/api/v1/songs/search?q=хвала&collections=+second+,,&limit=1000").size(), 80u);
    EXPECT_EQ(get_json("/api/v1/songs/search?q=хвала&collections=Second").size(), 0u);
    // A limit of 0 acts as 1; it neither fails nor means unlimited.
    EXPECT_EQ(get_json("/api/v1/songs/search?q=хвала&limit=0").size(), 1u);

    for (const char* bad : {"/api/v1/songs/search?q=x&limit=", "/api/v1/songs/search?q=x&limit=ten",
                            "/api/v1/songs/search?q=x&limit=-1", "/api/v1/songs/search?q=x&q=y"}) {
        // These refusals come from reading the query string, so the body is plain text and not the
        // JSON error object of the other routes.
        auto reply = get(bad);
        EXPECT_EQ(reply.status, 400u) << bad;
        EXPECT_TRUE(reply.body.starts_with("Failed to deserialize query string: ")) << reply.body;
    }
    EXPECT_EQ(get("/api/v1/songs/search").body, "[]");
    // The query holds only spaces and punctuation. Nothing is left to look for, which gives an
    // empty list and not every song.
    EXPECT_EQ(get("/api/v1/songs/search?q=%20!%20").body, "[]");
}

// Lyrics are looked up in song_fts where the file has it, and by scanning the part texts when the
// table is absent or finds nothing. The two differ: the table takes word beginnings in any
// position, the scan takes a run of text anywhere in a word.
TEST_F(SongsRoutesTest, LyricsSearchUsesTheFullTextTableThenTheScan) {
    add("hymns", kHymns);
    add("scan_only", bare_songs("(1, '1', 'Трисвятое', 1)") +
                         "CREATE TABLE song_parts (id INTEGER PRIMARY KEY, song_id INTEGER, part_type TEXT,"
                         " label TEXT, text TEXT, chords_text TEXT, sort_order INTEGER);"
                         "INSERT INTO song_parts VALUES (1, 1, 'verse', '1', 'Святый Боже, святый крепкий', NULL, 1);");
    // q goes into the URL unencoded, so spaces must be written as %20 by the caller.
    auto lyrics = [&](const std::string& q) {
        return values(get_json("/api/v1/songs/search?mode=lyrics&q=" + q), "id");
    };
    // Prefix terms through song_fts; the file without one is scanned. "scan_only" comes before
    // "Гимны" by title bytes, and a lyrics search keeps that order.
    EXPECT_EQ(lyrics("свят"), (std::vector<std::string>{"scan_only:1", "hymns:7"}));
    // Both terms are beginnings of words that stand apart in the lyric, "Наряжали" and "двором",
    // so only the full-text table can find this song.
    EXPECT_EQ(lyrics("наряж%20двор"), std::vector<std::string>{"hymns:12"});
    // No word begins with "вят", so the full-text table finds nothing and the scan takes over.
    EXPECT_EQ(lyrics("вят"), (std::vector<std::string>{"scan_only:1", "hymns:7"}));
    EXPECT_EQ(lyrics("боже%20крепкий"), std::vector<std::string>{}) << "the scan wants the words adjacent";
    EXPECT_EQ(lyrics("боже,%20святый"), std::vector<std::string>{"scan_only:1"});
    // Another mode, or the mode in other letters, searches titles and numbers.
    EXPECT_EQ(values(get_json("/api/v1/songs/search?mode=Lyrics&q=свят"), "id"),
              (std::vector<std::string>{"hymns:7", "scan_only:1"}));
    // This word occurs in lyrics alone, so an empty result proves that "Lyrics" did not switch to
    // the lyrics search.
    EXPECT_TRUE(values(get_json("/api/v1/songs/search?mode=Lyrics&q=господь"), "id").empty());
    EXPECT_TRUE(get_json("/api/v1/songs/search?mode=lyrics&q=господь").size() == 1u);
    auto hit = get_json("/api/v1/songs/search?mode=lyrics&q=господь")[0];
    // A hit has the header form: parts stay empty even though a part gave the match, while the
    // category name is still filled in.
    EXPECT_EQ(hit["parts"], json::array());
    EXPECT_EQ(hit["category"], "Хвала");
}

// Tells apart the ways a body can be refused: unreadable JSON is 400, readable JSON of the wrong
// shape is 422, a missing or null songId is 400 with a JSON error, and an unknown song or part is
// 404.
TEST_F(SongsRoutesTest, SlidesRouteRefusalsAndSlides) {
    add("hymns", kHymns);
    struct Case {
        std::string body;
        unsigned status;
        std::string answer_start;
    };
    // The body may also be an array giving the fields by position, and then it needs all four:
    // three are refused, four are accepted. A songId with a prefix needs no collectionId. A slide
    // id is "song-", the song id, "-" and the part id, and partId narrows the answer to that part.
    const Case cases[] = {
        {"{}", 400, R"({"error":"missing_song","message":"songId is required"})"},
        {R"({"songId":null,"collectionId":"hymns"})", 400, R"({"error":"missing_song")"},
        {R"({"songId":5})", 422, "Failed to deserialize the JSON body into the target type: songId"},
        {R"({"songId":"1","partId":[1]})", 422, "Failed to deserialize the JSON body into the target type: partId"},
        {R"(["hymns:7",null,null])", 422, "Failed to deserialize the JSON body into the target type: invalid length 3"},
        {R"("hymns:7")", 422, "Failed to deserialize the JSON body into the target type: invalid type"},
        {R"({"songId":"1","songId":"2"})", 422, "Failed to deserialize the JSON body into the target type"},
        {"{", 400, "Failed to parse the request body as JSON"},
        {R"({"songId":"hymns:7","background":"#fff"})", 200, R"([{"id":"song-hymns:7-hymns-7-40",)"},
        {R"(["hymns:7",null,null,null])", 200, R"([{"id":"song-hymns:7-hymns-7-40",)"},
        {R"({"songId":"hymns:7","partId":"hymns-7-41"})", 200, R"([{"id":"song-hymns:7-hymns-7-41",)"},
        {R"({"songId":"hymns:7","partId":"hymns-7-99"})", 404, R"({"error":"song_not_found"})"},
        {R"({"songId":"hymns:99"})", 404, R"({"error":"song_not_found"})"},
    };
    for (const auto& c : cases) {
        auto reply = test::send_json(port, "POST", "/api/v1/songs/slides", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
        // Only the start is compared, which leaves the rest of the parser's message and of the
        // slide open.
        EXPECT_TRUE(reply.body.starts_with(c.answer_start)) << c.body << " -> " << reply.body;
    }
    // The same body sent as JSON gives 400 above, so the 415 shows that the content type is
    // checked before the body is looked at.
    auto plain = test::request(port, {"POST", "/api/v1/songs/slides", {{"Content-Type", "text/plain"}}, "{}"});
    EXPECT_EQ(plain.status, 415u);
    EXPECT_EQ(test::request(port, {"POST", "/api/v1/songs/search", {}, ""}).status, 405u);
}

}  // namespace
}  // namespace orvane::host
