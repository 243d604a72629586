// Song create, update and delete on real collection files written with SQL, read back with a
// second connection the way another tool would.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "infrastructure/fs/path_safety.hpp"
#include "infrastructure/songbook/sqlite_songbook.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/raw_db.hpp"
#include "support/songbook_files.hpp"

namespace orvane::infra::songbook {
namespace {

namespace fs = std::filesystem;
using app::songbook::WriteError;
using domain::songbook::SongDraft;
using domain::songbook::SongPart;

// songs, song_parts and categories with only what a write needs; no full-text table.
constexpr const char* kBareSchema = R"sql(
CREATE TABLE songs (id INTEGER PRIMARY KEY, number TEXT, title TEXT, sort_number REAL);
CREATE TABLE song_parts (
    id INTEGER PRIMARY KEY, song_id INTEGER, part_type TEXT, part_number INTEGER, label TEXT, text TEXT,
    chords_text TEXT, sort_order INTEGER);
)sql";

// The full schema with part numbers, which the shared fixture schema leaves out.
std::string full_schema() {
    // Works on a copy and puts the column right after part_type. The shared schema has to contain
    // "part_type TEXT," spelled exactly so, because the position found is used as it is.
    std::string s = test::kFullSongbookSchema;
    auto at = s.find("part_type TEXT,");
    s.insert(at + std::string("part_type TEXT,").size(), " part_number INTEGER,");
    return s;
}

// The defaults mean different things to the two writes. On create an empty number or title gets a
// stand-by value; on update it keeps the stored one. An empty part list on update removes the
// song's parts.
SongDraft draft(std::string number, std::string title = {}, std::vector<SongPart> parts = {}) {
    SongDraft d;
    d.number = std::move(number);
    d.title = std::move(title);
    d.parts = std::move(parts);
    return d;
}

// An empty id marks a new part. Chords left out are stored as NULL, while an empty string is
// stored as an empty string, so the two must not be merged here.
SongPart part(std::string id, std::string type, std::string label, std::string text,
              std::optional<std::string> chords = std::nullopt) {
    return {std::move(id), std::move(type), std::move(label), std::move(text), std::move(chords)};
}

// Every file in the folder with its bytes: side files and temporaries show up too.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // Comparing two snapshots checks names and bytes together, so it also catches a change that no
    // SELECT in the test would show.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = test::read_file(e.path());
    return files;
}

// Each test gets a folder of its own with no collection in it. dir is declared before book because
// the book's folder callback reads it, and members are destroyed in reverse order.
class SongWriterTest : public ::testing::Test {
protected:
    // Runs the SQL on the collection file, creating it when needed. Tests that call this in a loop
    // remove the file first, since the CREATE TABLE statements would fail on tables that already
    // exist.
    fs::path make(const std::string& sql, const std::string& id = "hymns") {
        auto file = dir / (id + ".sng.sqlite3");
        test::run_sql(file, sql);
        return file;
    }
    // Opens a fresh connection for each call, so it sees only what was committed. Columns are
    // joined with "|" and a null reads as NULL, which leaves a stored text "NULL" looking the
    // same.
    std::vector<std::string> rows(const std::string& sql, const std::string& id = "hymns") {
        test::RawDb db(dir / (id + ".sng.sqlite3"));
        return db.rows(sql);
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a
    // failure the test goes on with an empty song, so later checks may fail as well; the first
    // message is the one to read.
    domain::songbook::Song create(const SongDraft& d) {
        auto stored = book.create_song("hymns", d);
        EXPECT_TRUE(stored) << stored.error().message;
        return stored ? stored.value() : domain::songbook::Song{};
    }

    test::TempDir dir;
    // The second callback decides which collection ids may become file names at all.
    SqliteSongbook book{[this] { return dir.path(); }, [](std::string_view id) { return infra::fs::is_safe_file_name(id); }};
};

TEST_F(SongWriterTest, CreateAppliesNumberTitleAndSortDefaults) {
    struct Case {
        const char* existing;  // rows already in songs
        const char* number;
        const char* stored_number;
        const char* sort;  // as SQLite writes the REAL
    };
    // A blank number becomes "б/н" and sorts one past the highest value present: 4 gives 5.0, 12.5
    // gives 13.5, and an empty table or only NULL gives 1.0. Numbers are trimmed before the search
    // for a free one, so " 5 " meets "5" and "5 (2)" and ends as "5 (3)". Its sort value stays
    // 5.0, as the suffix does not count. "7b" sorts at 7.2, between 7 and 8, while "Intro" has no
    // digits and is treated like a blank number.
    const Case cases[] = {
        {"", "", "б/н", "1.0"},
        {"(1, 'б/н', 'x', 4)", "  ", "б/н (2)", "5.0"},
        {"(1, 'x', 'x', 12.5)", "б/н", "б/н", "13.5"},
        {"(1, '5', 'x', 5), (2, '5 (2)', 'x', 5)", " 5 ", "5 (3)", "5.0"},
        {"", "7b", "7b", "7.2"},
        {"(1, 'a', 'x', NULL)", "Intro", "Intro", "1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        fs::remove(dir / "hymns.sng.sqlite3");
        // The INSERT is left out for an empty table because VALUES needs at least one row. The
        // rows have no column names, so they follow the order in kBareSchema: id, number, title,
        // sort_number.
        make(std::string(kBareSchema) + (*c.existing ? std::string("INSERT INTO songs VALUES ") + c.existing + ";" : ""));
        auto song = create(draft(c.number, "  "));
        EXPECT_EQ(song.number, c.stored_number);
        EXPECT_EQ(song.title, "Без названия");
        // Song ids have the form "hymns:1"; dropping the six characters of "hymns:" leaves the row
        // id.
        auto stored = rows("SELECT number, sort_number, title FROM songs WHERE id = " + song.id.substr(6));
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0], std::string(c.stored_number) + "|" + c.sort + "|Без названия");
    }
}

TEST_F(SongWriterTest, SuffixesEndAtNinetyNineAndTheRefusalWritesNothing) {
    std::string sql = std::string(kBareSchema) + "INSERT INTO songs (number, title, sort_number) VALUES ('5', 'x', 5)";
    // Together with the plain "5" this takes the number and each suffix from (2) to (99), so the
    // search runs out.
    for (int i = 2; i <= 99; ++i) sql += ", ('5 (" + std::to_string(i) + ")', 'x', 5)";
    make(sql + ";");
    auto before = snapshot(dir.path());
    // The draft carries a part, so a refusal that came only after rows had been written would show
    // in the snapshot too.
    auto refused = book.create_song("hymns", draft("5", "t", {part("", "verse", "1", "a")}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, WriteError::Kind::Failed);
    EXPECT_EQ(refused.error().message, "Не удалось подобрать свободный номер песни");
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(SongWriterTest, OptionalColumnsAreWrittenOnlyWhereTheFileHasThem) {
    make(kBareSchema);
    // The empty part type is stored as verse, and the number 1 is read from the end of the label.
    auto d = draft("1", "Свят", {part("", "", "Куплет 1", "текст")});
    d.key = "G";
    d.default_flow = "V1";
    auto song = create(d);
    // The returned song reflects what the file holds and not what was asked for: without columns
    // for key and flow both come back empty.
    EXPECT_EQ(song.key, "");
    EXPECT_EQ(song.default_flow, std::nullopt);
    EXPECT_EQ(rows("SELECT number, sort_number, title FROM songs"), std::vector<std::string>{"1|1.0|Свят"});
    EXPECT_EQ(rows("SELECT part_type, part_number, label, text, chords_text, sort_order FROM song_parts"),
              std::vector<std::string>{"verse|1|Куплет 1|текст|NULL|0"});

    // A category needs the categories table on create, even where songs cannot refer to it...
    d.category = "Хвала";
    auto refused = book.create_song("hymns", d);
    ASSERT_FALSE(refused);
    // A fixed start followed by SQLite's own message, so the text also shows which table was
    // looked for.
    EXPECT_EQ(refused.error().message, "Songbook category lookup failed: no such table: categories");
    // ...but an update of a file without category_id never looks it up.
    auto updated = book.update_song("hymns", song.id, d);
    ASSERT_TRUE(updated) << updated.error().message;
    // Still one song: the refused create left no row behind, and the update changed the existing
    // one.
    EXPECT_EQ(rows("SELECT count(*) FROM songs"), std::vector<std::string>{"1"});
}

TEST_F(SongWriterTest, CategoriesAreTrimmedReusedAndClearedByABlankOne) {
    make(full_schema());
    auto d = draft("1");
    d.category = "  Хвала ";
    auto first = create(d);
    d.number = "2";
    auto second = create(d);
    EXPECT_EQ(first.category, "Хвала");
    EXPECT_EQ(second.category, "Хвала");
    // One row for both songs: the name is trimmed before the lookup, so the second create finds
    // the row the first one made.
    EXPECT_EQ(rows("SELECT id, name, sort_order FROM categories"), std::vector<std::string>{"1|Хвала|0"});
    // On update a blank category clears the reference, while the blank number on the next line
    // keeps the stored "2". The two kinds of blank must not be treated alike.
    d.category = " ";
    d.number = "";
    auto cleared = book.update_song("hymns", second.id, d);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->category, "");
    EXPECT_EQ(rows("SELECT number, category_id FROM songs ORDER BY id"), (std::vector<std::string>{"1|1", "2|NULL"}));
}

TEST_F(SongWriterTest, UpdateKeepsChangesOrRefusesTheNumberAndAppliesTheFieldRules) {
    // Both times start at 100, a value the present clock will not give, so the test can tell a
    // touched time from an untouched one.
    make(full_schema() + R"sql(
INSERT INTO songs (id, number, title, key, default_flow, sort_number, created_at, updated_at) VALUES
    (1, '5', 'Свят', 'G', 'V1 C', 5, 100, 100), (2, '6', 'Другая', NULL, NULL, 6, 100, 100);
)sql");
    // " 5 " trims to the song's own number, which must not count as taken by itself.
    auto d = draft(" 5 ", "  ");
    // Key and flow follow different rules: an empty key is stored as NULL, but a blank flow leaves
    // "V1 C" in place, as the blank title does with "Свят".
    d.key = "";
    d.default_flow = "  ";
    ASSERT_TRUE(book.update_song("hymns", "hymns:1", d));
    EXPECT_EQ(rows("SELECT number, sort_number, title, key, default_flow, created_at FROM songs WHERE id = 1"),
              std::vector<std::string>{"5|5.0|Свят|NULL|V1 C|100"});
    EXPECT_NE(rows("SELECT updated_at FROM songs WHERE id = 1"), std::vector<std::string>{"100"});

    auto before = snapshot(dir.path());
    auto taken = book.update_song("hymns", "1", draft(" 6 ", "Новое"));
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, WriteError::Kind::NumberTaken);
    // For this kind the message is just the trimmed number, not a sentence.
    EXPECT_EQ(taken.error().message, "6");
    EXPECT_EQ(snapshot(dir.path()), before);

    struct Case {
        const char* number;
        const char* stored;  // number|sort_number afterwards
    };
    // The cases run in turn on the same row, so their order matters. The blank number keeps 5,
    // "7b" moves the song to 7.2, and "Intro", having no digits to sort by, keeps that 7.2 from
    // the case before. "12" then sets 12.0.
    const Case cases[] = {{"", "5|5.0"}, {"7b", "7b|7.2"}, {"Intro", "Intro|7.2"}, {"12", "12|12.0"}};
    for (const auto& c : cases) {
        d = draft(c.number);
        // The repeated V1 has to survive: the flow is stored as given, without merging equal
        // steps.
        d.default_flow = "V1 V1";
        ASSERT_TRUE(book.update_song("hymns", "hymns:1", d)) << c.number;
        EXPECT_EQ(rows("SELECT number, sort_number FROM songs WHERE id = 1"), std::vector<std::string>{c.stored});
    }
    EXPECT_EQ(rows("SELECT default_flow FROM songs WHERE id = 1"), std::vector<std::string>{"V1 V1"});
}

TEST_F(SongWriterTest, SongIdsResolveByRowIdOnlyWithinTheirCollection) {
    make(full_schema() + "INSERT INTO songs (id, number, title, sort_number) VALUES (42, '7', 'x', 1);");
    EXPECT_TRUE(book.update_song("hymns", "hymns:42", draft("", "a")));
    EXPECT_TRUE(book.update_song("hymns", "42", draft("", "b")));
    // "7" is the song's number and not its row id. "other:42" names the right row in the wrong
    // collection. The 20 digits exceed a signed 64 bit row id, so they must be refused and not
    // wrapped into some other id.
    for (std::string id : {"hymns:abc", "", "+", "7", "other:42", "12345678901234567890"}) {
        auto update = book.update_song("hymns", id, draft("", "c"));
        ASSERT_FALSE(update) << id;
        EXPECT_EQ(update.error().kind, WriteError::Kind::SongNotFound) << id;
        // Unlike an update, deleting a song that is not there is no error: the call succeeds and
        // reports false.
        EXPECT_FALSE(book.delete_song("hymns", id).value()) << id;
    }
    // "b" comes from the second accepted update; a "c" here would mean that one of the refused ids
    // had reached the row.
    EXPECT_EQ(rows("SELECT title FROM songs"), std::vector<std::string>{"b"});
}

TEST_F(SongWriterTest, PartsAreMatchedByIdRenumberedAndRemoved) {
    make(full_schema());
    auto song = create(draft("1", "t",
                             {part("", "verse", "Куплет 1", "a", "G"), part("", "verse", "Куплет 1", "b"),
                              part("", "chorus", "Припев 1", "c", ""), part("", "verse", "Куплет 3", "d")}));
    ASSERT_EQ(song.parts.size(), 4u);
    // Numbers are unique within a type. The second "Куплет 1" finds verse 1 in use and gets NULL,
    // while the chorus may have its own 1. The chorus also shows empty chords stored as an empty
    // string beside the NULLs.
    EXPECT_EQ(rows("SELECT part_type, part_number, chords_text, sort_order FROM song_parts ORDER BY id"),
              (std::vector<std::string>{"verse|1|G|0", "verse|NULL|NULL|1", "chorus|1||2", "verse|3|NULL|3"}));
    // Refers to the song as first created; the updates below do not change it, so these ids stay
    // usable for comparison.
    const auto& p = song.parts;

    // New order; the first verse drops out; the stored verse 3 keeps its number under a new
    // label; the chorus turns into a verse and takes its label's number; a part of another
    // song's id is new.
    auto changed = book.update_song(
        "hymns", song.id,
        draft("", "", {part(p[3].id, "verse", "Куплет 5", "d2"), part(p[2].id, "verse", "Куплет 2", "c2"),
                       part("hymns-99-1", " ", "x", "e"), part(p[1].id, "verse", "Куплет 9", "b2")}));
    ASSERT_TRUE(changed) << changed.error().message;
    // Part ids end in the row id after the last hyphen, so "hymns-1-4" gives "4".
    auto id_of = [](const std::string& part_id) { return part_id.substr(part_id.rfind('-') + 1); };
    // Rows come in the draft's order. Stored verse 3 keeps 3 despite its label "Куплет 5"; the
    // former chorus takes 2 from its label; the foreign part gets the next row id, 5, with its
    // blank type stored as verse and no number in "x" to read. The part that had no number takes 9
    // from its new label.
    EXPECT_EQ(rows("SELECT id, part_type, part_number, text, sort_order FROM song_parts ORDER BY sort_order"),
              (std::vector<std::string>{id_of(p[3].id) + "|verse|3|d2|0", id_of(p[2].id) + "|verse|2|c2|1",
                                        "5|verse|NULL|e|2", id_of(p[1].id) + "|verse|9|b2|3"}));
    EXPECT_EQ(changed->parts[0].id, p[3].id);

    // One stored part named twice: updated twice, the later values win, and no number.
    ASSERT_TRUE(book.update_song("hymns", song.id,
                                 draft("", "", {part(p[3].id, "verse", "1", "x"), part(p[3].id, "verse", "1", "y")})));
    // The other three stored parts were not named in the draft, so this is the only row left.
    EXPECT_EQ(rows("SELECT id, part_number, text FROM song_parts"), std::vector<std::string>{id_of(p[3].id) + "|NULL|y"});

    ASSERT_TRUE(book.update_song("hymns", song.id, draft("")));
    EXPECT_TRUE(rows("SELECT id FROM song_parts").empty());
    // The search rows have to go with the parts, or a search would still find text the song no
    // longer has.
    EXPECT_TRUE(rows("SELECT song_id FROM song_fts").empty());
}

TEST_F(SongWriterTest, FullTextRowsFollowTheColumnsTheFileHas) {
    struct Case {
        const char* what;
        const char* fts;  // the full-text table, or none
        const char* select;
        std::vector<std::string> rows;
    };
    // There is one search row per part, each repeating the song's fields. A table without a
    // content column is left alone instead of failing the write. quote() makes an empty alt_title
    // visible as '', which tells it from a NULL.
    const Case cases[] = {
        {"no table", nullptr, nullptr, {}},
        {"no content column", "CREATE VIRTUAL TABLE song_fts USING fts5(song_id, title);", "SELECT * FROM song_fts", {}},
        {"title only", "CREATE VIRTUAL TABLE song_fts USING fts5(song_id, title, content);",
         "SELECT * FROM song_fts", {"1|Свят|a", "1|Свят|b"}},
        {"alt title without the songs column", "CREATE VIRTUAL TABLE song_fts USING fts5(song_id, number, alt_title, content);",
         "SELECT song_id, number, quote(alt_title), content FROM song_fts", {"1|7|''|a", "1|7|''|b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "hymns.sng.sqlite3");
        make(std::string(kBareSchema) + (c.fts ? c.fts : ""));
        auto song = create(draft("7", "Свят", {part("", "verse", "1", "a"), part("", "verse", "2", "b")}));
        if (c.select) EXPECT_EQ(rows(c.select), c.rows);
        // Has to succeed in each case, including the one where there is no full-text table to
        // clean.
        ASSERT_TRUE(book.delete_song("hymns", song.id).value());
        if (c.select) EXPECT_TRUE(rows(c.select).empty());
    }
}

TEST_F(SongWriterTest, DeleteTakesPartsAndFullTextRowsAndKeepsTheCategory) {
    make(full_schema());
    auto d = draft("1", "t", {part("", "verse", "1", "a")});
    d.category = "Хвала";
    auto song = create(d);
    // A second song with a part and a search row of its own shows that the delete is limited to
    // the song named.
    auto other = create(draft("2", "u", {part("", "verse", "1", "b")}));
    EXPECT_EQ(rows("SELECT count(*) FROM song_fts"), std::vector<std::string>{"2"});
    EXPECT_TRUE(book.delete_song("hymns", song.id).value());
    EXPECT_EQ(rows("SELECT id FROM songs"), std::vector<std::string>{other.id.substr(6)});
    EXPECT_EQ(rows("SELECT text FROM song_parts"), std::vector<std::string>{"b"});
    EXPECT_EQ(rows("SELECT content FROM song_fts"), std::vector<std::string>{"b"});
    // Categories stay even when no song refers to them any more.
    EXPECT_EQ(rows("SELECT name FROM categories"), std::vector<std::string>{"Хвала"});
    EXPECT_FALSE(book.delete_song("hymns", song.id).value());
}

TEST_F(SongWriterTest, AWriteToACollectionWithoutAFileCreatesNone) {
    EXPECT_EQ(book.create_song("hymns", draft("1")).error().kind, WriteError::Kind::CollectionNotFound);
    EXPECT_EQ(book.update_song("hymns", "1", draft("1")).error().kind, WriteError::Kind::CollectionNotFound);
    EXPECT_EQ(book.delete_song("hymns", "1").error().kind, WriteError::Kind::CollectionNotFound);
    // An id that the name check refuses gives the same kind as a collection without a file.
    EXPECT_EQ(book.create_song("../x", draft("1")).error().kind, WriteError::Kind::CollectionNotFound);
    // Opening a path with SQLite creates the file by default, so the existence of the collection
    // has to be settled without such an open.
    EXPECT_TRUE(test::entries(dir.path()).empty());
}

TEST_F(SongWriterTest, AFailureOnTheWayLeavesTheFileAsItWas) {
    struct Case {
        const char* what;
        const char* damage;  // table made unreadable, or none
        std::string schema;
        std::string message_start;
    };
    // The second schema has a categories table so that the category step succeeds and the absent
    // song_parts is what stops the create. In the third it is the other way round: song_parts
    // exists and categories does not.
    const Case cases[] = {
        {"stored parts unreadable", "song_parts", full_schema(), "Songbook parts read failed: "},
        {"no song_parts table", nullptr,
         "CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT);"
         "CREATE TABLE songs (id INTEGER PRIMARY KEY, number, title, sort_number);",
         "Songbook parts read failed: no such table: song_parts"},
        {"no categories table", nullptr, kBareSchema, "Songbook category lookup failed: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "hymns.sng.sqlite3");
        // Only the damaged case gets a part row; the schema without song_parts would fail on that
        // INSERT.
        auto file = make(c.schema + "INSERT INTO songs (id, number, title, sort_number) VALUES (1, '1', 'x', 1);" +
                         (c.damage ? "INSERT INTO song_parts (song_id, text) VALUES (1, 'p');" : ""));
        if (c.damage) test::corrupt_table(file, c.damage);
        // Taken after the damage, so that the comparison below covers the create alone.
        auto before = snapshot(dir.path());
        auto d = draft("2", "new", {part("", "verse", "1", "a")});
        d.category = "Хвала";
        auto refused = book.create_song("hymns", d);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message.substr(0, c.message_start.size()), c.message_start) << refused.error().message;
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST_F(SongWriterTest, AnOutsideWriterHoldingTheLockMakesACreateWaitNotFail) {
    make(full_schema() + "PRAGMA journal_mode = WAL;");
    test::RawDb outside(dir / "hymns.sng.sqlite3");
    // BEGIN IMMEDIATE takes the write lock at once, so it is surely held before the create starts.
    outside.exec("BEGIN IMMEDIATE; INSERT INTO songs (number, title, sort_number) VALUES ('1', 'outside', 1);");
    std::atomic<bool> released{false};
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Set before the COMMIT on purpose. The create can go on the moment the lock is free, and
        // a flag set afterwards might still read false although it did wait.
        released = true;
        outside.exec("COMMIT");
    });
    auto song = book.create_song("hymns", draft("1", "ours"));
    // Read before the join; after it the flag is true in any case and would prove nothing.
    bool waited = released;
    // Comes before the first ASSERT, because leaving the test with an unjoined thread would end
    // the whole program.
    holder.join();
    ASSERT_TRUE(song) << song.error().message;
    EXPECT_TRUE(waited);
    EXPECT_EQ(song->number, "1 (2)") << "the number check ran after the outside insert";
}

TEST_F(SongWriterTest, ParallelCreatesAllSucceedWithDistinctNumbers) {
    make(full_schema() + "PRAGMA journal_mode = WAL;");
    constexpr int kWriters = 8;
    // Sized up front so that each thread writes only its own element and no lock is needed.
    std::vector<std::string> numbers(kWriters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i)
        threads.emplace_back([&, i] {
            auto song = book.create_song("hymns", draft("1", "t", {part("", "verse", "1", "x")}));
            numbers[i] = song ? song->number : "failed: " + song.error().message;
        });
    for (auto& t : threads) t.join();
    std::set<std::string> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), std::size_t(kWriters));
    EXPECT_TRUE(distinct.count("1"));
    // Eight distinct numbers with "1 (8)" among them mean the suffixes were handed out without
    // gaps. A number checked outside the write lock could be given to two writers.
    EXPECT_TRUE(distinct.count("1 (8)"));
    EXPECT_EQ(rows("SELECT count(*) FROM song_fts"), std::vector<std::string>{"8"});
}

}  // namespace
}  // namespace orvane::infra::songbook
