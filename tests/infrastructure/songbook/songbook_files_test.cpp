// Installing and removing collection files in a real folder.
#include "infrastructure/songbook/songbook_files.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "infrastructure/fs/install_file.hpp"
#include "infrastructure/fs/path_safety.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/raw_db.hpp"
#include "support/songbook_files.hpp"

namespace orvane::infra::songbook {
namespace {

namespace fs = std::filesystem;
using domain::ModuleInstallError;

// Expects text that parses: std::get throws when parse returns its other alternative, so a bad
// name in a test fails at once.
domain::ModuleName name(const std::string& text) { return std::get<domain::ModuleName>(domain::ModuleName::parse(text)); }

// A songbook file's bytes, built in a scratch folder of its own.
std::string songbook_bytes(const std::string& sql) {
    // Separate from the test's own folder, so that building a file never shows up in the folder
    // listings the tests compare. It is removed on return, after the bytes have been read.
    test::TempDir scratch;
    auto file = scratch / "x.db";
    test::run_sql(file, sql);
    return test::read_file(file);
}

class SongbookFilesTest : public ::testing::Test {
protected:
    // Does not exist when a test begins, so a first install also has to create it.
    fs::path folder() const { return dir / "songbook_modules"; }

    test::TempDir dir;
    // The songbook is shared with files, so that song edits and file changes go through the same
    // set of locks. It is declared before files, which is built from it.
    std::shared_ptr<SqliteSongbook> book = std::make_shared<SqliteSongbook>(
        [this] { return folder(); }, [](std::string_view id) { return infra::fs::is_safe_file_name(id); });
    SongbookFiles files{book};
};

TEST_F(SongbookFilesTest, TheSongbookTestAndItsTexts) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string refusal;  // empty: accepted
    };
    // The table name is matched exactly, although SQLite itself would treat Songs and songs as the
    // same. A file without a type is accepted, but a type other than songbook is refused even when
    // songs exists. The last case has the right 16 byte header with junk behind it and gets the
    // same text as a database without the table.
    const Case cases[] = {
        {"songs table", songbook_bytes("CREATE TABLE songs (id INTEGER PRIMARY KEY);"), ""},
        {"songbook type", songbook_bytes("CREATE TABLE info (name, value); INSERT INTO info VALUES ('module_type', 'songbook');"
                                         "CREATE TABLE songs (id INTEGER PRIMARY KEY);"), ""},
        {"no songs", songbook_bytes("CREATE TABLE Songs2 (id);"), "В файле нет таблицы `songs` — это не сборник песен"},
        {"table name case", songbook_bytes("CREATE TABLE Songs (id);"), "В файле нет таблицы `songs` — это не сборник песен"},
        {"bible", songbook_bytes("CREATE TABLE info (name, value); INSERT INTO info VALUES ('module_type', 'bible');"
                                 "CREATE TABLE songs (id);"),
         "Тип модуля `bible` — это не сборник песен"},
        {"not a database", std::string("SQLite format 3\0", 16) + std::string(200, 'x'),
         "В файле нет таблицы `songs` — это не сборник песен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_file(dir / "candidate", c.bytes);
        // Checks the test on its own first; the install below must then refuse with the very same
        // text.
        EXPECT_EQ(SqliteSongbook::validate_module(dir / "candidate").value_or(""), c.refusal);
        auto installed = files.install(name("t"), c.bytes, true);
        if (c.refusal.empty()) {
            // Two checks in one: the install succeeded, and the collection it returns could be
            // read back.
            ASSERT_TRUE(installed && installed.value());
            EXPECT_EQ(installed.value()->id, "t");
        } else {
            ASSERT_FALSE(installed);
            EXPECT_EQ(installed.error().kind, ModuleInstallError::Kind::Invalid);
            EXPECT_EQ(installed.error().message, c.refusal);
        }
        // Clears away the accepted file and does nothing after a refusal. Whatever is still in the
        // folder then was left by the install itself.
        fs::remove(folder() / "t.sng.sqlite3");
        EXPECT_TRUE(test::entries(folder()).empty()) << "no temporary or side file";
    }
}

TEST_F(SongbookFilesTest, AWalModeUploadIsTestedWithoutFilesBesideIt) {
    auto wal = songbook_bytes("PRAGMA journal_mode = WAL; CREATE TABLE info (name, value);"
                              "INSERT INTO info VALUES ('title', 'Гимны'); CREATE TABLE songs (id INTEGER PRIMARY KEY);");
    // Byte 18 of the SQLite header is the write version, where 2 stands for WAL. Without this
    // check the test could pass on an ordinary file and show nothing.
    ASSERT_EQ(wal[18], 2) << "the file is in WAL mode";
    auto installed = files.install(name("hymns"), wal, false);
    ASSERT_TRUE(installed && installed.value());
    EXPECT_EQ(installed.value()->title, "Гимны");
    // Opening a WAL database normally puts -wal and -shm files beside it, so neither the check nor
    // reading the title may leave them here.
    EXPECT_EQ(test::entries(folder()), std::set<std::string>{"hymns.sng.sqlite3"});
}

TEST_F(SongbookFilesTest, OverwriteOffKeepsTheOldFileAndOnReplacesItWithItsSideFiles) {
    auto old_bytes = songbook_bytes("CREATE TABLE info (name, value); INSERT INTO info VALUES ('title', 'Старый');"
                                    "CREATE TABLE songs (id INTEGER PRIMARY KEY);");
    auto new_bytes = songbook_bytes("CREATE TABLE info (name, value); INSERT INTO info VALUES ('title', 'Новый');"
                                    "CREATE TABLE songs (id INTEGER PRIMARY KEY);");
    ASSERT_TRUE(files.install(name("hymns"), old_bytes, false));
    auto target = folder() / "hymns.sng.sqlite3";
    // Left beside a new database, an old journal or WAL could be taken by SQLite for that
    // database's own, so a replacement has to remove both.
    test::write_file(folder() / "hymns.sng.sqlite3-journal", "stale journal");
    test::write_file(folder() / "hymns.sng.sqlite3-wal", "stale wal");

    auto refused = files.install(name("hymns"), new_bytes, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ModuleInstallError::Kind::AlreadyInstalled);
    EXPECT_EQ(test::read_file(target), old_bytes);
    // The collection and its two side files: a refusal leaves the side files alone too.
    EXPECT_EQ(test::entries(folder()).size(), 3u);

    // Overwriting is allowed here, so only the content can stop the install. The check has to come
    // before the old files are touched.
    auto invalid = files.install(name("hymns"), songbook_bytes("CREATE TABLE x (id);"), true);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(test::read_file(target), old_bytes);
    EXPECT_EQ(test::entries(folder()).size(), 3u) << "a refused file touches nothing of the old one";

    auto replaced = files.install(name("hymns"), new_bytes, true);
    ASSERT_TRUE(replaced && replaced.value());
    EXPECT_EQ(replaced.value()->title, "Новый");
    // The installed file is byte for byte the upload; checking it and reading its title change
    // nothing in it.
    EXPECT_EQ(test::read_file(target), new_bytes);
    EXPECT_EQ(test::entries(folder()), std::set<std::string>{"hymns.sng.sqlite3"});
}

TEST_F(SongbookFilesTest, RemovalFindsEitherNameAndTakesTheSideFiles) {
    fs::create_directories(folder());
    test::run_sql(folder() / "hymns.sng.sqlite3", "CREATE TABLE songs (id);");
    test::write_file(folder() / "hymns.sng.sqlite3-shm", "x");
    test::run_sql(folder() / "plain", "CREATE TABLE songs (id);");
    // A folder under a collection's file name, which gives the removal something it has to refuse.
    fs::create_directories(folder() / "dir.sng.sqlite3");

    EXPECT_TRUE(files.remove(name("hymns")).value());
    EXPECT_TRUE(files.remove(name("plain")).value());
    // A second removal finds neither name and reports false, which is not an error.
    EXPECT_FALSE(files.remove(name("hymns")).value());
    auto refused = files.remove(name("dir"));
    ASSERT_FALSE(refused);
    // rfind with position 0 tests how the text starts; the cause that follows is left open.
    EXPECT_EQ(refused.error().rfind("Не удалось удалить сборник: ", 0), 0u) << refused.error();
    EXPECT_EQ(test::entries(folder()), std::set<std::string>{"dir.sng.sqlite3"});
}

TEST_F(SongbookFilesTest, WritesInstallsAndRemovalsOfOneFileWaitForEachOther) {
    // Has just the columns that the create and the delete below need.
    auto bytes = songbook_bytes("CREATE TABLE songs (id INTEGER PRIMARY KEY, number, title, sort_number);"
                                "CREATE TABLE song_parts (id INTEGER PRIMARY KEY, song_id, part_type, part_number, label,"
                                " text, chords_text, sort_order);");
    ASSERT_TRUE(files.install(name("hymns"), bytes, false));
    std::atomic<int> finished{0};
    std::vector<std::thread> changes;
    {
        // Holds the lock for this file by its path, the same one the three changes have to take.
        // It is released at the end of this block and so before the joins, which would otherwise
        // wait forever.
        auto held = book->locks().lock(folder() / "hymns.sng.sqlite3");
        changes.emplace_back([&] {
            EXPECT_TRUE(book->create_song("hymns", {}));
            ++finished;
        });
        changes.emplace_back([&] {
            EXPECT_TRUE(files.install(name("hymns"), bytes, true));
            ++finished;
        });
        changes.emplace_back([&] {
            // The order after the release is open. If the install comes last before this, song 1
            // is gone and the result is false. Only the absence of an error is checked, not
            // whether a song was deleted.
            EXPECT_TRUE(book->delete_song("hymns", "1"));
            ++finished;
        });
        // Gives the threads time to reach the lock; a change that ignored it would have finished
        // by then and be counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(finished, 0) << "every change of the file waits for its lock";
    }
    for (auto& t : changes) t.join();
    EXPECT_EQ(finished, 3);
}

TEST(InstallLeftovers, OnlyUniqueTemporariesAreRemoved) {
    test::TempDir dir;
    // Only a name followed by a dot, eight lowercase hex digits and .tmp is removed, which fits
    // the first two. The others are kept: no temporary ending, nothing before the first dot, no
    // hex part, capital digits, and seven digits instead of eight.
    for (const char* name : {"hymns.sng.sqlite3.0a1b2c3d.tmp", "x.SQLite3.ffffffff.tmp", "hymns.sng.sqlite3",
                             ".0a1b2c3d.tmp", "hymns.sng.sqlite3.tmp", "a.0A1B2C3D.tmp", "a.0a1b2c3.tmp"})
        test::write_file(dir / name, "x");
    infra::fs::remove_install_leftovers(dir.path());
    EXPECT_EQ(test::entries(dir.path()), (std::set<std::string>{"hymns.sng.sqlite3", ".0a1b2c3d.tmp",
                                                               "hymns.sng.sqlite3.tmp", "a.0A1B2C3D.tmp",
                                                               "a.0a1b2c3.tmp"}));
    // A folder that does not exist is simply nothing to clean; the call must not throw.
    infra::fs::remove_install_leftovers(dir / "missing");
}

}  // namespace
}  // namespace orvane::infra::songbook
