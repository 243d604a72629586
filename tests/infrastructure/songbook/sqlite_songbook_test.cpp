#include "infrastructure/songbook/sqlite_songbook.hpp"

#include <gtest/gtest.h>

#include "infrastructure/fs/path_safety.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/songbook_files.hpp"

namespace orvane::infra::songbook {
namespace {

namespace fs = std::filesystem;

TEST(SqliteSongbook, AnIdThatIsNoSafeFileNameIsNotLookedForOnDisk) {
    test::TempDir dir;
    int folder_asked = 0;
    SqliteSongbook book([&] { ++folder_asked; return dir.path(); },
                        [](std::string_view id) { return infra::fs::is_safe_file_name(id); });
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
    SqliteSongbook book([&] { return dir.path(); }, [](std::string_view) { return true; });
    EXPECT_EQ(book.collection("missing"), std::nullopt);
    EXPECT_TRUE(test::entries(dir.path()).empty());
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

}  // namespace
}  // namespace orvane::infra::songbook
