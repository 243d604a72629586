// The MyBible reader on real module files written with SQL: rows that do not convert, missing
// and hostile tables, damaged files, and that reading never creates or grows anything.
#include "infrastructure/scripture/sqlite_scripture_source.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "infrastructure/temp_dir.hpp"
#include "support/bible_files.hpp"

namespace orvane::infra::scripture {
namespace {

namespace stdfs = std::filesystem;
using app::scripture::RawBook;
using app::scripture::RawVerse;

// Each test writes its modules into its own temporary folder and reads them through one source,
// which takes the file path on every call.
class ScriptureSourceTest : public ::testing::Test {
protected:
    // With with_schema false the given SQL has to create the tables itself, which lets a test
    // leave one out or define it differently.
    std::string module(const std::string& sql, bool with_schema = true, const std::string& name = "M.SQLite3") {
        return test::write_bible_module(dir.path(), name, sql, with_schema).string();
    }
    std::vector<std::uint32_t> verse_numbers(const std::vector<RawVerse>& verses) {
        std::vector<std::uint32_t> out;
        for (const auto& v : verses) out.push_back(v.verse);
        return out;
    }

    test::TempDir dir;
    SqliteScriptureSource source;
};

TEST_F(ScriptureSourceTest, BooksSkipRowsThatDoNotConvertAndCountChapters) {
    // The rows are inserted out of order and must come back by book number. Dropped are a NULL or
    // negative number, a missing name, a blob name, and 4294967296, which is 2^32 and one more
    // than 32 unsigned bits hold.
    auto path = module(R"sql(
        INSERT INTO books VALUES (500, ' Ин ', 'Иоанна'), (10, 'Быт', 'Бытие'), (230, 'Пс', 'Псалтирь'),
            (NULL, 'x', 'x'), (-5, 'x', 'x'), (20, NULL, 'Исход'), (30, 'Лев', NULL), (4294967296, 'x', 'x'),
            ('40', 'Чис', 'Числа'), (50, 'Втор', x'41');
        INSERT INTO verses VALUES (10, 1, 1, 'a'), (10, 50, 1, 'b'), (500, 21, 25, 'c'), (500, '22a', 1, 'd');
    )sql");
    auto books = source.books(path);
    // '40' in a NUMERIC column is stored as the integer 40; a blob is not a name.
    EXPECT_EQ(books, (std::vector<RawBook>{{"Быт", "Бытие", 50u, 10},
                                           {"Чис", "Числа", std::nullopt, 40},
                                           {"Пс", "Псалтирь", std::nullopt, 230},
                                           {" Ин ", "Иоанна", std::nullopt, 500}}));
}

TEST_F(ScriptureSourceTest, ChapterCountsOfIntegerChapters) {
    auto path = module(R"sql(
        INSERT INTO books VALUES (500, 'Ин', 'Иоанна');
        INSERT INTO verses VALUES (500, 21, 25, 'c'), (500, 3, 16, 'd');
    )sql");
    ASSERT_EQ(source.books(path).size(), 1u);
    // Chapters 21 and 3 give 21, whichever row comes first.
    EXPECT_EQ(source.books(path)[0].chapters_count, 21u);
}

TEST_F(ScriptureSourceTest, VersesOfOneChapterInOrderWithBadRowsSkipped) {
    // Verse 17 is stored before 16 to show the sorting. Rows with a NULL or blob text, or with a
    // verse that is negative, NULL or fractional, are left out one by one without ending the list.
    auto path = module(R"sql(
        INSERT INTO verses VALUES (500, 3, 17, 'seventeen'), (500, 3, 16, '<S>25</S>sixteen'), (500, 3, 18, NULL),
            (500, 3, -1, 'neg'), (500, 3, NULL, 'null'), (500, 3, 2.5, 'real'), (500, 4, 1, 'other chapter'),
            (510, 3, 1, 'other book'), (500, 3, 19, x'41');
    )sql");
    auto verses = source.verses(path, 500, 3);
    // The text comes back with its markup untouched; stripping it is not the reader's work.
    EXPECT_EQ(verses, (std::vector<RawVerse>{{"<S>25</S>sixteen", 500, 3, 16}, {"seventeen", 500, 3, 17}}));
    EXPECT_TRUE(source.verses(path, 500, 99).empty());
}

TEST_F(ScriptureSourceTest, SearchMatchesMarkupWithLikeUpToTheLimit) {
    std::string rows = "INSERT INTO verses VALUES ";
    for (int v = 1; v <= 30; ++v) rows += (v > 1 ? "," : "") + ("(500, 1, " + std::to_string(v) + ", 'God is Love')");
    auto path = module(rows + ", (10, 1, 1, 'In the <S>7225</S> beginning'), (10, 1, 2, '100% sure');");
    // Thirty verses match, so the limit decides the size.
    EXPECT_EQ(source.search(path, "love", 10).size(), 10u);  // LIKE ignores ASCII case
    EXPECT_EQ(source.search(path, "7225", 10), (std::vector<RawVerse>{{"In the <S>7225</S> beginning", 10, 1, 1}}));
    // An empty query matches every text: the 30 repeated verses plus the two added to them.
    EXPECT_EQ(source.search(path, "", 100).size(), 32u);
    // In "100% sure" a space stands between the percent sign and the "s", so a literal search for
    // "0%s" would find nothing.
    EXPECT_EQ(source.search(path, "0%s", 100).size(), 1u);   // "%" is a wildcard, not escaped
    EXPECT_EQ(source.search(path, "G_d", 100).size(), 30u);
    EXPECT_TRUE(source.search(path, "absent", 10).empty());
}

TEST_F(ScriptureSourceTest, ModuleInfoDefaultsAndExactValues) {
    struct Case {
        const char* label;
        std::string sql;
        TranslationInfo expected;
    };
    // The expected values are the description, the language and the apocrypha flag. Keys and the
    // value 'true' are matched exactly, so 'Language' does not override 'uk'. An empty language
    // that is present differs from an absent one, which becomes "ru".
    const Case cases[] = {
        {"no info table", "CREATE TABLE books (book_number, short_name, long_name);", {"", "ru", false}},
        {"true", "CREATE TABLE info (name, value); INSERT INTO info VALUES ('has_apocrypha', 'true'),"
                 "('description', 'Синодальный'), ('language', 'ru');",
         {"Синодальный", "ru", true}},
        {"True is not true", "CREATE TABLE info (name, value); INSERT INTO info VALUES ('has_apocrypha', 'True');",
         {"", "ru", false}},
        {"1 is not true", "CREATE TABLE info (name, value); INSERT INTO info VALUES ('has_apocrypha', '1');",
         {"", "ru", false}},
        {"the later language wins", "CREATE TABLE info (name, value); INSERT INTO info VALUES ('language', 'en'),"
                                    "('language', 'uk'), ('Language', 'de');",
         {"", "uk", false}},
        {"an empty language stays empty", "CREATE TABLE info (name, value); INSERT INTO info VALUES ('language', '');",
         {"", "", false}},
        {"values that are not text are skipped",
         "CREATE TABLE info (name, value); INSERT INTO info VALUES ('description', 5), (NULL, 'x');", {"", "ru", false}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case gets a file of its own, "i0.SQLite3", "i1.SQLite3" and so on, because each
        // one creates its own tables.
        auto path = module(c.sql, false, "i" + std::to_string(n++) + ".SQLite3");
        EXPECT_EQ(read_module_info(path), c.expected);
    }
}

TEST_F(ScriptureSourceTest, ValidationNamesTheFirstMissingTable) {
    struct Case {
        const char* label;
        std::string sql;
        std::string error;  // empty: valid
    };
    const std::string no_books = "В модуле нет таблицы `books` — это не модуль Библии MyBible";
    const std::string no_verses = "В модуле нет таблицы `verses` — это не модуль Библии MyBible";
    // "books" is checked before "verses", so a file with neither names the first. A view or
    // virtual table of the right name does not count. A column the reader uses must be stored: a
    // VIRTUAL text is computed on each read and makes the table count as missing, a STORED one is
    // already in the file, and the VIRTUAL "big" is harmless because it is not read.
    const Case cases[] = {
        {"both tables, no rows", test::kBibleSchema, ""},
        {"books without verses", "CREATE TABLE books (book_number);", no_verses},
        {"no tables", "CREATE TABLE other (x);", no_books},
        {"a view is not a table", "CREATE TABLE b (x); CREATE VIEW books AS SELECT * FROM b; CREATE TABLE verses (x);",
         no_books},
        {"a virtual table is not a table",
         "CREATE TABLE books (book_number); CREATE VIRTUAL TABLE verses USING fts5(text);", no_verses},
        {"a computed verse text",
         "CREATE TABLE books (book_number, short_name, long_name);"
         "CREATE TABLE verses (book_number, chapter, verse, n, text AS (printf('%.*c', n, 'x')) VIRTUAL);",
         no_verses},
        {"a stored generated column is stored",
         "CREATE TABLE books (book_number, short_name, long_name);"
         "CREATE TABLE verses (book_number, chapter, verse, t, text AS (upper(t)) STORED);",
         ""},
        {"an unread computed column does not count",
         "CREATE TABLE books (book_number, short_name, long_name, big AS (printf('%.*c', 9, 'x')) VIRTUAL);"
         "CREATE TABLE verses (book_number, chapter, verse, text);",
         ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto path = module(c.sql, false, "v" + std::to_string(n++) + ".SQLite3");
        auto verdict = validate_bible_module(path);
        // error() may be asked only of a failed verdict, so success is mapped to an empty string
        // first.
        EXPECT_EQ(verdict ? std::string() : verdict.error(), c.error);
    }
    test::write_file(dir / "text.SQLite3", "just some text, long enough to look like a file header at all");
    // SQLite does not look at the header until the first query, so a text file still opens and is
    // reported as lacking its tables. Only the missing file below fails as one that cannot be
    // opened.
    EXPECT_EQ(validate_bible_module(dir / "text.SQLite3").error(), no_books);
    auto missing = validate_bible_module(dir / "missing.SQLite3");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().rfind("Файл не открывается как база SQLite: ", 0), 0u) << missing.error();
    // SQLite's default way of opening creates a missing file, so validation must not use it.
    EXPECT_FALSE(stdfs::exists(dir / "missing.SQLite3"));
}

TEST_F(ScriptureSourceTest, DamagedAndForeignFilesReadAsEmpty) {
    // One book and one verse, which is why no damaged copy may yield more than one row.
    auto sample = module("INSERT INTO books VALUES (10, 'Быт', 'Бытие'); INSERT INTO verses VALUES (10, 1, 1, 'a');");
    auto bytes = test::read_file(sample);
    struct Case {
        const char* label;
        std::string content;
    };
    // SQLite's header is 100 bytes, so the third case keeps nothing behind it. The extra 7 bytes
    // make the cut fall inside a page. The last case swaps the 3 in "SQLite format 3" for a 2 and
    // keeps the rest. An empty file is to SQLite a database without tables.
    const Case cases[] = {
        {"text file", "not a database at all, but long enough"},
        {"empty file", ""},
        {"truncated to its header", bytes.substr(0, 100)},
        {"truncated mid-way", bytes.substr(0, bytes.size() / 2 + 7)},
        {"wrong header", "SQLite format 2" + bytes.substr(15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto path = dir / "damaged.SQLite3";
        test::write_file(path, c.content);
        // What survives of a damaged file may still be read; nothing more than it held.
        EXPECT_LE(source.books(path.string()).size(), 1u);
        EXPECT_LE(source.verses(path.string(), 10, 1).size(), 1u);
        EXPECT_LE(source.search(path.string(), "", 10).size(), 1u);
        // The result depends on the damage and is not checked; the call only has to return.
        read_module_info(path);
        EXPECT_EQ(test::read_file(path), c.content);  // never written
        EXPECT_FALSE(stdfs::exists(path.string() + "-journal"));
    }
    // These two files never held a row, so here the answer must be exactly empty.
    for (const std::string junk : {"not a database at all, but long enough", ""}) {
        test::write_file(dir / "junk.SQLite3", junk);
        EXPECT_TRUE(source.books((dir / "junk.SQLite3").string()).empty());
        EXPECT_TRUE(source.search((dir / "junk.SQLite3").string(), "", 10).empty());
    }
    // Corrupt pages of one table: that table's reads fail, the rest of the file still reads.
    test::corrupt_table(sample, "verses");
    EXPECT_TRUE(source.verses(sample, 10, 1).empty());
    auto books = source.books(sample);
    ASSERT_EQ(books.size(), 1u);
    // Counting chapters needs the damaged table. Its failure costs the book its count but not its
    // place in the list.
    EXPECT_EQ(books[0].chapters_count, std::nullopt);
}

TEST_F(ScriptureSourceTest, ReadingAMissingPathOrADanglingLinkCreatesNothing) {
    auto missing = (dir / "gone.SQLite3").string();
    auto outside = dir / "outside" / "target.SQLite3";
    // The folder of the link's target exists, so an open that creates files would succeed in
    // making the target, and the checks at the end would notice.
    stdfs::create_directories(outside.parent_path());
    auto link = dir / "link.SQLite3";
    stdfs::create_symlink(outside, link);
    for (const auto& path : {missing, link.string()}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(source.books(path).empty());
        EXPECT_TRUE(source.verses(path, 10, 1).empty());
        EXPECT_TRUE(source.search(path, "x", 10).empty());
        EXPECT_EQ(read_module_info(path), TranslationInfo{});
        EXPECT_FALSE(validate_bible_module(path));
    }
    EXPECT_FALSE(stdfs::exists(missing));
    EXPECT_FALSE(stdfs::exists(outside));
    // An empty folder also rules out a journal or other side file next to the target.
    EXPECT_TRUE(stdfs::is_empty(outside.parent_path()));
}

TEST_F(ScriptureSourceTest, WalModuleIsRead) {
    // WAL mode is recorded in the file itself, so the reader meets it when it opens the finished
    // module.
    auto path = module("PRAGMA journal_mode = WAL; INSERT INTO books VALUES (10, 'Быт', 'Бытие');"
                       "INSERT INTO verses VALUES (10, 1, 1, 'В начале');");
    EXPECT_EQ(source.books(path).size(), 1u);
    EXPECT_EQ(source.verses(path, 10, 1).size(), 1u);
}

TEST_F(ScriptureSourceTest, OverLongValueEndsTheListLikeAFailedStep) {
    // The second text is 2,097,152 characters, 2 MiB. Verse 3 is there to show that the list ends
    // at the long row instead of skipping it.
    auto path = module("INSERT INTO verses VALUES (10, 1, 1, 'short'), (10, 1, 2, printf('%.*c', 2097152, 'x')),"
                       "(10, 1, 3, 'after');");
    // The search hands rows out as it finds them; the chapter is sorted, so its first step
    // already meets the long value.
    EXPECT_EQ(verse_numbers(source.search(path, "", 10)), (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(source.verses(path, 10, 1).empty());
}

// On Linux ru_maxrss is in KiB and is the peak of the process so far. It never falls, so a
// difference of two readings shows growth beyond the earlier peak, not current use.
long max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(ScriptureSourceTest, ComputedVerseTextIsNeverComputed) {
    // Twelve kilobytes of file that would build a 300 MB string per verse read. Written the way
    // such a file is made: rows first, the computed column put into the schema afterwards (an
    // insert would compute it).
    auto path = module(R"sql(
        CREATE TABLE books (book_number, short_name, long_name);
        CREATE TABLE verses (book_number, chapter, verse, n);
        INSERT INTO books VALUES (10, 'Быт', 'Бытие');
        INSERT INTO verses VALUES (10, 1, 1, 300000000), (10, 1, 2, 300000000);
        PRAGMA writable_schema = ON;
        UPDATE sqlite_master SET sql = 'CREATE TABLE verses (book_number, chapter, verse, n,'
            || ' text AS (printf(''%.*c'', n, ''x'')) VIRTUAL)' WHERE name = 'verses';
    )sql", false);
    // Taken after the module is written, so the cost of building it is not counted.
    auto before = max_rss_kib();
    EXPECT_TRUE(source.verses(path, 10, 1).empty());
    EXPECT_TRUE(source.search(path, "x", 10).empty());
    auto books = source.books(path);
    ASSERT_EQ(books.size(), 1u);
    // The books still read, only without chapter counts, the same result as with a corrupt verses
    // table.
    EXPECT_EQ(books[0].chapters_count, std::nullopt);
    // The allowance is 64 MiB. A single computed text is about 286 MiB, so building even one would
    // push the peak well past it.
    EXPECT_LT(max_rss_kib() - before, 64 * 1024);
}

}  // namespace
}  // namespace orvane::infra::scripture
