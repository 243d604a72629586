/*
 * Reads rows out of module databases with a fixed set of statements. The readers keep one order:
 * open_module gives a limited read-only connection, readable_table vets the table, and only then
 * is a statement on it prepared and stepped. Their loops skip a row with a missing or out-of-range
 * field, and a failed step ends a loop like the last row does, keeping what was read.
 * validate_bible_module returns a message with the cause instead.
 */
#include "infrastructure/scripture/sqlite_scripture_source.hpp"

#include <sqlite3.h>

#include <array>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "domain/shared/text.hpp"

namespace orvane::infra::scripture {

using app::scripture::RawBook;
using app::scripture::RawVerse;
using sqlite::Statement;

namespace {

constexpr std::string_view kBooksSql = "SELECT book_number, short_name, long_name FROM books ORDER BY book_number ASC";
constexpr std::string_view kChaptersSql = "SELECT MAX(chapter) FROM verses WHERE book_number = ?";
constexpr std::string_view kVersesSql =
    "SELECT verse, text FROM verses WHERE book_number = ? AND chapter = ? ORDER BY verse ASC";
// There is no ORDER BY, so matches come in whatever order SQLite finds them. SQLite takes a
// negative limit as no limit.
constexpr std::string_view kSearchSql = "SELECT book_number, chapter, verse, text FROM verses WHERE text LIKE ? LIMIT ?";
constexpr std::string_view kInfoSql = "SELECT name, value FROM info";
constexpr std::string_view kTableSql = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1";

// The columns each statement reads, per table.
constexpr std::array<std::string_view, 3> kBookColumns{"book_number", "short_name", "long_name"};
constexpr std::array<std::string_view, 4> kVerseColumns{"book_number", "chapter", "verse", "text"};
constexpr std::array<std::string_view, 2> kInfoColumns{"name", "value"};
// PRAGMA table_xinfo's "hidden" value of a VIRTUAL generated column.
constexpr std::int64_t kVirtualGenerated = 2;

// Refuses instead of wrapping: -1 and 4294967296 give nothing, and 4294967295 is the largest value
// accepted.
std::optional<std::uint32_t> as_u32(const std::optional<std::int64_t>& v) {
    if (!v || *v < 0 || *v > std::int64_t(std::numeric_limits<std::uint32_t>::max())) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && domain::ascii_lower(a) == domain::ascii_lower(b);
}

// An ordinary table (not a view, a virtual table or one of its shadow tables) whose read
// columns are all stored.
template <std::size_t N>
bool readable_table(sqlite3* db, std::string_view table, const std::array<std::string_view, N>& columns) {
    // SQLite ignores case in table names, hence NOCASE. The type column tells "table" from "view",
    // "virtual" and "shadow"; a missing table gives no row and is refused here as well.
    auto kind = Statement::prepare(
        db, "SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = ?1 COLLATE NOCASE");
    if (!kind || !kind->bind(1, table) || kind->step() != Statement::Step::Row) return false;
    if (kind->text_view(0) != std::optional<std::string_view>("table")) return false;
    // table_xinfo is needed because table_info leaves generated columns out.
    auto info = Statement::prepare(db, "SELECT name, hidden FROM pragma_table_xinfo(?1)");
    if (!info || !info->bind(1, table)) return false;
    while (true) {
        auto step = info->step();
        // Reached when no wanted column was found to be virtual. A wanted column that does not
        // exist goes unnoticed here; preparing a statement that names it fails instead.
        if (step == Statement::Step::Done) return true;
        if (step == Statement::Step::Failed) return false;
        auto name = info->text_view(0);
        auto hidden = info->integer(1);
        if (!name || !hidden) return false;
        // A STORED generated column has another hidden value and passes, as its content lies in
        // the file.
        if (*hidden != kVirtualGenerated) continue;
        for (auto column : columns)
            if (equal_ascii_nocase(*name, column)) return false;
    }
}

app::Expected<sqlite::Connection, sqlite::SqliteError> open_module(const std::filesystem::path& path) {
    auto opened = sqlite::open_outside_database(path, sqlite::Access::ReadOnly);
    if (!opened) return opened;
    // Set before the module's tables are read: a string or blob longer than 1048576 bytes then
    // makes the step fail.
    sqlite3_limit(opened->get(), SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    // Makes SQLite check cell sizes as it loads pages, so a damaged page is more likely to end in
    // an error. The message is taken while the connection is still open.
    if (sqlite3_exec(opened->get(), "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        return app::fail(sqlite::last_error(opened->get()));
    return opened;
}

}  // namespace

std::optional<sqlite::Connection> open(const std::filesystem::path& path) {
    auto db = open_module(path);
    if (!db) return std::nullopt;
    return std::move(db.value());
}

TranslationInfo read_module_info(const std::filesystem::path& path) {
    TranslationInfo info;
    auto db = open(path);
    if (!db || !readable_table(db->get(), "info", kInfoColumns)) return info;
    auto rows = Statement::prepare(db->get(), kInfoSql);
    if (!rows) return info;
    // If a name occurs more than once, the last row read wins. Names are compared exactly, and
    // only the text "true" sets has_apocrypha, so "TRUE" or "1" gives false.
    while (rows->step() == Statement::Step::Row) {
        auto name = rows->text_view(0);
        auto value = rows->text_view(1);
        if (!name || !value) continue;
        if (*name == "description") info.description = std::string(*value);
        else if (*name == "language") info.language = std::string(*value);
        else if (*name == "has_apocrypha") info.has_apocrypha = *value == "true";
    }
    return info;
}

app::Expected<app::Done, std::string> validate_bible_module(const std::filesystem::path& path) {
    auto db = open_module(path);
    if (!db) return app::fail("Файл не открывается как база SQLite: " + db.error().message);
    struct Wanted {
        std::string_view table;
        bool (*readable)(sqlite3*);
    };
    // readable_table is a template over the column count, so each captureless lambda fixes one
    // array and both fit the same function pointer type.
    const Wanted wanted[] = {
        {"books", [](sqlite3* c) { return readable_table(c, "books", kBookColumns); }},
        {"verses", [](sqlite3* c) { return readable_table(c, "verses", kVerseColumns); }},
    };
    for (const auto& w : wanted) {
        // This comparison is case-sensitive, unlike the one in readable_table, so a table named
        // "Books" is refused. When both tables are missing, the message names books, which is
        // tested first.
        auto found = Statement::prepare(db->get(), kTableSql);
        bool present = found && found->bind(1, w.table) && found->step() == Statement::Step::Row &&
                       w.readable(db->get());
        if (!present)
            return app::fail("В модуле нет таблицы `" + std::string(w.table) + "` — это не модуль Библии MyBible");
    }
    return app::Done{};
}

std::vector<RawBook> SqliteScriptureSource::books(const std::string& path) {
    std::vector<RawBook> out;
    auto db = open(path);
    if (!db || !readable_table(db->get(), "books", kBookColumns)) return out;
    auto rows = Statement::prepare(db->get(), kBooksSql);
    if (!rows) return out;
    while (rows->step() == Statement::Step::Row) {
        auto number = as_u32(rows->integer(0));
        auto short_name = rows->text(1);
        auto long_name = rows->text(2);
        if (!number || !short_name || !long_name) continue;
        out.push_back({std::move(*short_name), std::move(*long_name), std::nullopt, *number});
    }
    // Chapter counts only from a verses table that is safe to read; without it every book
    // counts as having none.
    if (!readable_table(db->get(), "verses", kVerseColumns)) return out;
    // Each book gets its own query after the first loop; a failure leaves that book's count unset
    // and the rest go on.
    for (auto& book : out) {
        auto chapters = Statement::prepare(db->get(), kChaptersSql);
        if (!chapters || !chapters->bind(1, std::int64_t(book.book_number))) continue;
        // MAX over no rows still yields one row, holding NULL, so getting a row does not prove
        // that the book has chapters.
        if (chapters->step() == Statement::Step::Row) book.chapters_count = as_u32(chapters->integer(0));
    }
    return out;
}

std::vector<RawVerse> SqliteScriptureSource::verses(const std::string& path, std::uint32_t book_number,
                                                    std::uint32_t chapter) {
    std::vector<RawVerse> out;
    auto db = open(path);
    if (!db || !readable_table(db->get(), "verses", kVerseColumns)) return out;
    auto rows = Statement::prepare(db->get(), kVersesSql);
    // Widening to 64 bits keeps large numbers positive: 4000000000 would not fit a signed 32-bit
    // integer.
    if (!rows || !rows->bind(1, std::int64_t(book_number)) || !rows->bind(2, std::int64_t(chapter))) return out;
    while (rows->step() == Statement::Step::Row) {
        auto verse = as_u32(rows->integer(0));
        auto text = rows->text(1);
        if (!verse || !text) continue;
        out.push_back({std::move(*text), book_number, chapter, *verse});
    }
    return out;
}

std::vector<RawVerse> SqliteScriptureSource::search(const std::string& path, const std::string& query,
                                                    std::int64_t limit) {
    std::vector<RawVerse> out;
    auto db = open(path);
    if (!db || !readable_table(db->get(), "verses", kVerseColumns)) return out;
    auto rows = Statement::prepare(db->get(), kSearchSql);
    // The query is part of a bound value, not of the SQL text, so a quote in it cannot end the
    // statement: "свет" is bound as "%свет%".
    if (!rows || !rows->bind(1, "%" + query + "%") || !rows->bind(2, limit)) return out;
    // The limit counts rows before the checks below, so skipped rows can leave the result shorter
    // than the limit even when more matches exist.
    while (rows->step() == Statement::Step::Row) {
        auto book = as_u32(rows->integer(0));
        auto chapter = as_u32(rows->integer(1));
        auto verse = as_u32(rows->integer(2));
        auto text = rows->text(3);
        if (!book || !chapter || !verse || !text) continue;
        out.push_back({std::move(*text), *book, *chapter, *verse});
    }
    return out;
}

}  // namespace orvane::infra::scripture
