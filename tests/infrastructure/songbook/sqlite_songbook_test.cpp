/*
 * Exercises SqliteSongbook against real SQLite files written into a temporary folder: lookup by
 * collection id, reading a WAL-mode file, and title search. The book takes two callables, one
 * giving the folder and one judging ids, and the collection hymns is the file hymns.sng.sqlite3 in
 * that folder. The search tests compare a book that has already answered a query with a new one,
 * then change the file under a live book by several routes and ask again.
 */
#include "infrastructure/songbook/sqlite_songbook.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <tuple>

#include "infrastructure/fs/path_safety.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/songbook_files.hpp"

namespace orvane::infra::songbook {
namespace {

namespace fs = std::filesystem;

TEST(SqliteSongbook, AnIdThatIsNoSafeFileNameIsNotLookedForOnDisk) {
    test::TempDir dir;
    // Counts calls of the folder callable. Zero at the end shows that a refused id is turned away
    // before the folder is even asked for.
    int folder_asked = 0;
    SqliteSongbook book([&] { ++folder_asked; return dir.path(); },
                        [](std::string_view id) { return infra::fs::is_safe_file_name(id); });
    // The ids cover both kinds of slash, the empty string, a space at either end and the parent
    // folder. The backslash is refused although POSIX allows it in a file name.
    for (std::string id : {"a/b", "", " hymns", "hymns ", "..", "a\\b"}) {
        auto songs = book.songs(id, true);
        ASSERT_FALSE(songs) << id;
        EXPECT_EQ(songs.error().kind, app::songbook::SourceError::Kind::CollectionNotFound) << id;
        EXPECT_FALSE(book.song(id, "1")) << id;
        EXPECT_FALSE(book.search(id, "x", false, 10)) << id;
    }
    EXPECT_EQ(folder_asked, 0);
}

TEST(SqliteSongbook, CollectionByIdReadsOnlyAnInstalledFile) {
    test::TempDir dir;
    // The id check accepts everything here, so the nullopt for "missing" comes from the absent
    // file and not from a refused id.
    SqliteSongbook book([&] { return dir.path(); }, [](std::string_view) { return true; });
    EXPECT_EQ(book.collection("missing"), std::nullopt);
    // sqlite3_open by default opens with the create flag, so a lookup must not leave a new file
    // behind for an unknown id.
    EXPECT_TRUE(test::entries(dir.path()).empty());
    // The songs table has nothing but its id column, and that is enough for the record: the count
    // is 2 from two rows, and the title comes from the info table.
    test::run_sql(dir / "hymns.sng.sqlite3",
                  "CREATE TABLE info (name, value); INSERT INTO info VALUES ('title', 'Гимны');"
                  "CREATE TABLE songs (id INTEGER PRIMARY KEY); INSERT INTO songs VALUES (1), (2);");
    auto found = book.collection("hymns");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, "Гимны");
    EXPECT_EQ(found->songs_count, 2u);
    EXPECT_EQ(found->file_name, "hymns.sng.sqlite3");
}

TEST(SqliteSongbook, ReadsAWalModeCollection) {
    test::TempDir dir;
    // WAL mode is recorded in the database file itself, so the book's own later connection meets a
    // WAL database too.
    test::run_sql(dir / "wal.sng.sqlite3",
                  "PRAGMA journal_mode = WAL;"
                  "CREATE TABLE songs (id INTEGER PRIMARY KEY, number TEXT, title TEXT, sort_number REAL);"
                  "INSERT INTO songs VALUES (1, '1', 'Журнал', 1);");
    SqliteSongbook book([&] { return dir.path(); }, [](std::string_view) { return true; });
    auto songs = book.songs("wal", false);
    ASSERT_TRUE(songs) << songs.error().message;
    ASSERT_EQ(songs->size(), 1u);
    EXPECT_EQ(songs->front().title, "Журнал");
}

// Gives each hit as "number title" in the order of the results, so that one vector comparison
// checks both which songs were found and their order.
std::vector<std::string> titles_found(SqliteSongbook& book, const std::string& query, std::size_t limit = 100) {
    std::vector<std::string> titles;
    auto hits = book.search("hymns", query, false, limit);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed search is
    // recorded here and the check below keeps its missing value from being read.
    EXPECT_TRUE(hits) << hits.error().message;
    if (hits)
        for (const auto& s : hits.value()) titles.push_back(s.number + " " + s.title);
    return titles;
}

// Title searches are answered from an index of the normalised titles after the first one; the
// answers must be the scan's, and follow every change of the file.
TEST(SqliteSongbook, TitleSearchFromTheIndexAnswersAsTheScan) {
    test::TempDir dir;
    // The text 12 occurs in the numbers 12, 112, 120 and 12а and in the title of song 5, so number
    // and title matches mix. Ёлка is there for the query елка, and song 6 has a one-byte blob
    // where a title is expected.
    test::run_sql(dir / "hymns.sng.sqlite3",
                  std::string(test::kFullSongbookSchema) +
                      "INSERT INTO categories VALUES (1, 'Хвала', 0);"
                      "INSERT INTO songs (id, number, title, category_id, key, sort_number) VALUES"
                      " (1, '12', 'Свят', 1, 'G', 12), (2, '112', 'Аллилуйя', NULL, NULL, 112),"
                      " (3, '120', 'Ёлка', 1, 'A', 120), (4, '12а', 'Бог', NULL, 'D', 12.5),"
                      " (5, '5', 'Псалом 12', NULL, NULL, 5), (6, '7', X'C3', NULL, NULL, 7);");
    auto any = [](std::string_view) { return true; };
    SqliteSongbook warm([&] { return dir.path(); }, any);
    ASSERT_EQ(titles_found(warm, "зzz"), std::vector<std::string>{});  // builds the index
    for (std::string query : {"12", "елка", "а", "бог", "", "нет"})
        for (std::size_t limit : {1u, 2u, 100u}) {
            // A new book for each query and limit has no index yet, so its only search is a scan.
            // A shared one would soon compare the index with itself.
            SqliteSongbook cold([&] { return dir.path(); }, any);
            auto scanned = cold.search("hymns", query, false, limit);
            auto indexed = warm.search("hymns", query, false, limit);
            ASSERT_TRUE(scanned && indexed) << query;
            // The loop below reads both lists with one position, so their sizes must agree first.
            ASSERT_EQ(scanned->size(), indexed->size()) << query << " " << limit;
            for (std::size_t i = 0; i < scanned->size(); ++i) {
                const auto &a = scanned.value()[i], &b = indexed.value()[i];
                // std::tie compares six fields at once, including category and key, which are NULL
                // for some of the songs.
                EXPECT_EQ(std::tie(a.id, a.number, a.title, a.category, a.key, a.collection),
                          std::tie(b.id, b.number, b.title, b.category, b.key, b.collection))
                    << query << " " << limit;
            }
        }
}

// One book lives through the whole test, so an index kept from an earlier state would show up as a
// wrong answer. The steps build on each other: each change starts from the file the previous one
// left.
TEST(SqliteSongbook, TitleSearchFollowsEveryChangeOfTheFile) {
    test::TempDir dir;
    auto file = dir / "hymns.sng.sqlite3";
    test::run_sql(file, "CREATE TABLE songs (id INTEGER PRIMARY KEY, number TEXT, title TEXT, sort_number REAL);"
                        "CREATE TABLE song_parts (id INTEGER PRIMARY KEY, song_id INTEGER, part_type TEXT,"
                        " part_number INTEGER, label TEXT, text TEXT, chords_text TEXT, sort_order INTEGER);"
                        "INSERT INTO songs VALUES (1, '1', 'Свят', 1), (2, '2', 'Хвала', 2);");
    SqliteSongbook book([&] { return dir.path(); }, [](std::string_view) { return true; });
    // Lets the book read the first state of the file, so that there is something out of date to
    // notice after the changes below.
    EXPECT_EQ(titles_found(book, "свят"), std::vector<std::string>{"1 Свят"});

    // Through the writer.
    domain::songbook::SongDraft draft;
    draft.title = "Святой";
    // The song id joins the collection and the row id, so hymns:2 is row 2. The draft sets a title
    // and no number, and the song is still found as number 2.
    auto updated = book.update_song("hymns", "hymns:2", draft);
    ASSERT_TRUE(updated) << updated.error().message;
    EXPECT_EQ(titles_found(book, "свят"), (std::vector<std::string>{"1 Свят", "2 Святой"}));

    // From outside, at once: a title changed in place and a song added.
    test::run_sql(file, "UPDATE songs SET title = 'Слава' WHERE id = 1;"
                        "INSERT INTO songs (id, number, title, sort_number) VALUES (3, '3', 'Свят свят', 3);");
    // Song 1 leaves the answer with its new title and song 3 joins it, so missing either change
    // gives a different list.
    EXPECT_EQ(titles_found(book, "свят"), (std::vector<std::string>{"2 Святой", "3 Свят свят"}));

    // Another file put in its place, and a file whose ids repeat (answered by the scan alone).
    auto next = dir / "next";
    // The id column is not a primary key here, so SQLite accepts 8 in both rows.
    test::run_sql(next, "CREATE TABLE songs (id INTEGER, number TEXT, title TEXT, sort_number REAL);"
                        "INSERT INTO songs VALUES (8, '8', 'Свет', 1), (8, '9', 'Светлый', 2);");
    // The rename puts a different file under the same path. On POSIX a connection still open on
    // the old file would go on reading the old songs.
    std::filesystem::rename(next, file);
    EXPECT_EQ(titles_found(book, "свет"), (std::vector<std::string>{"8 Свет", "9 Светлый"}));
    // Asked again because a repeated search is the one an index could answer, and an index that
    // returns ids could not tell the two rows with id 8 apart.
    EXPECT_EQ(titles_found(book, "свет"), (std::vector<std::string>{"8 Свет", "9 Светлый"}));

    // A WAL-mode file changed by a writer that still holds its connection.
    test::run_sql(file, "PRAGMA journal_mode = WAL; DELETE FROM songs; INSERT INTO songs VALUES (1, '1', 'Свят', 1);");
    EXPECT_EQ(titles_found(book, "свят"), std::vector<std::string>{"1 Свят"});
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    // The update is committed to the -wal file, and with the writer still open no closing
    // checkpoint has copied it into the main file. The size and time of the main file alone would
    // not reveal it.
    ASSERT_EQ(sqlite3_exec(writer, "UPDATE songs SET title = 'Свет' WHERE id = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(titles_found(book, "свят"), std::vector<std::string>{});
    EXPECT_EQ(titles_found(book, "свет"), std::vector<std::string>{"1 Свет"});
    // Closed only after both searches, since closing the last connection checkpoints the WAL into
    // the main file and the case would be gone.
    sqlite3_close(writer);
}

}  // namespace
}  // namespace orvane::infra::songbook
