// Bible reading over a generated full translation (66 books, 1,189 chapters, about 31,000
// verses of about 150 bytes with Strong's markup), once with the usual unique index on
// verses(book_number, chapter, verse) and once without any: the book list, PSA 119 and a short
// chapter, the dual reading and a rare and a common search word through the running server
// over one keep-alive connection, beside the same statements run bare through the SQLite API
// (open, statements, close) on the same files.
//   bench_bible_reading [requests per figure, default 2000]
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "support/bible_files.hpp"

using namespace orvane;

namespace {

struct BookSpec {
    int number;
    int chapters;
};
// The 66 books of the Protestant canon with their chapter counts: 1,189 chapters.
const BookSpec kBooks[] = {
    {10, 50},  {20, 40},  {30, 27},  {40, 36},  {50, 34},  {60, 24},  {70, 21},  {80, 4},   {90, 31},  {100, 24},
    {110, 22}, {120, 25}, {130, 29}, {140, 36}, {150, 10}, {160, 13}, {190, 10}, {220, 42}, {230, 150}, {240, 31},
    {250, 12}, {260, 8},  {290, 66}, {300, 52}, {310, 5},  {330, 48}, {340, 12}, {350, 14}, {360, 3},  {370, 9},
    {380, 1},  {390, 4},  {400, 7},  {410, 3},  {420, 3},  {430, 3},  {440, 2},  {450, 14}, {460, 4},  {470, 28},
    {480, 16}, {490, 24}, {500, 21}, {510, 28}, {520, 16}, {530, 16}, {540, 13}, {550, 6},  {560, 6},  {570, 4},
    {580, 4},  {590, 5},  {600, 3},  {610, 6},  {620, 4},  {630, 3},  {640, 1},  {650, 13}, {660, 5},  {670, 5},
    {680, 3},  {690, 5},  {700, 1},  {710, 1},  {720, 1},  {730, 22},
};
// 1,189 chapters of 26 verses make 30,914; the two exceptions in verses_in add 150 and take away
// 24, which gives 31,040.
constexpr int kVersesPerChapter = 26;
constexpr const char* kRareWord = "Мелхиседек";  // in three verses of each translation

// The two special chapters give the long and the short reading that main times, and its labels
// name these counts.
int verses_in(int book, int chapter) {
    if (book == 230 && chapter == 119) return 176;
    if (book == 230 && chapter == 117) return 2;
    return kVersesPerChapter;
}

// About 150 bytes: words with Strong's numbers in <S> markup.
std::string verse_text(int book, int chapter, int verse) {
    // Cyrillic letters take two bytes each in UTF-8, and the length check below counts bytes.
    static const char* const kWords[] = {"и", "сказал", "Бог", "земля", "свет", "народ", "слово", "день"};
    std::string text;
    // The seed depends only on the verse's place, so both translations get the same text. The
    // largest sum is about 250 million, well within int.
    unsigned n = static_cast<unsigned>(book * 7919 + chapter * 104729 + verse * 1299709);
    // The longest piece is 24 bytes (a 12-byte word, a four-digit number and the markup), so the
    // loop ends between 130 and 153 bytes.
    while (text.size() < 130) {
        // Unsigned arithmetic wraps modulo 2^32, so the overflow here is well defined.
        n = n * 1103515245u + 12345u;
        text += kWords[(n >> 16) % 8];
        text += "<S>" + std::to_string((n >> 8) % 8674) + "</S> ";
    }
    if (book == 10 && chapter == 14 && verse <= 3) text += kRareWord;
    return text;
}

// Builds the whole module as one SQL text. It only inserts rows and may add the index, so the
// tables must exist when it runs. The verse text goes between quotes unescaped, which works
// because the words and markup hold no apostrophe.
void generate(const std::filesystem::path& data_dir, const std::string& file, bool indexed) {
    std::string sql = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;";
    sql += "INSERT INTO info VALUES ('description', 'Bench " + file + "'), ('language', 'ru');";
    for (const auto& b : kBooks)
        sql += "INSERT INTO books VALUES (" + std::to_string(b.number) + ", 'B" + std::to_string(b.number) +
               "', 'Book " + std::to_string(b.number) + "');";
    for (const auto& b : kBooks)
        for (int c = 1; c <= b.chapters; ++c)
            for (int v = 1; v <= verses_in(b.number, c); ++v)
                sql += "INSERT INTO verses VALUES (" + std::to_string(b.number) + "," + std::to_string(c) + "," +
                       std::to_string(v) + ",'" + verse_text(b.number, c, v) + "');";
    // Created after the rows, so it is built in one go; it would fail if a chapter held the same
    // verse number twice.
    if (indexed) sql += "CREATE UNIQUE INDEX verses_index ON verses (book_number, chapter, verse);";
    sql += "COMMIT;";
    test::write_bible_module(data_dir, file, sql);
}

// The reader's statements, bare: open read-only, run, close.
struct Bare {
    std::string path;

    // Each call opens its own connection, so the cost of opening the file and reading its schema
    // is part of every bare sample. The body must finalize its statements, or sqlite3_close would
    // return SQLITE_BUSY and leave the connection open.
    template <class Body>
    void with_db(Body&& body) const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        body(db);
        sqlite3_close(db);
    }
    // Binds the text first and the integers after it, whatever the order of the arguments. A
    // statement with both must therefore have the text as its first parameter, as the search has
    // with LIKE ? before LIMIT ?.
    static void run(sqlite3* db, const char* sql, std::vector<std::int64_t> ints, const std::string* text = nullptr) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        int i = 1;
        if (text) sqlite3_bind_text(st, i++, text->c_str(), -1, SQLITE_TRANSIENT);
        for (auto v : ints) sqlite3_bind_int64(st, i++, v);
        // Every column of every row is read as text, integers included, so the figure covers
        // fetching the values and not just finding the rows.
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) (void)sqlite3_column_text(st, c);
        sqlite3_finalize(st);
    }
    // Runs 67 statements: the list, then one MAX for each book. With the index SQLite can look up
    // each maximum; without it each one scans the verses table, about two million rows in all.
    void books() const {
        with_db([](sqlite3* db) {
            run(db, "SELECT book_number, short_name, long_name FROM books ORDER BY book_number ASC", {});
            for (const auto& b : kBooks) run(db, "SELECT MAX(chapter) FROM verses WHERE book_number = ?", {b.number});
        });
    }
    void chapter(int book, int chapter) const {
        with_db([&](sqlite3* db) {
            run(db, "SELECT verse, text FROM verses WHERE book_number = ? AND chapter = ? ORDER BY verse ASC",
                {book, chapter});
        });
    }
    // The leading % keeps an index on verse numbers from helping, so SQLite scans the table until
    // it has ten hits. A word with fewer hits costs a full scan.
    void search(const std::string& word) const {
        std::string pattern = "%" + word + "%";
        with_db([&](sqlite3* db) {
            run(db, "SELECT book_number, chapter, verse, text FROM verses WHERE text LIKE ? LIMIT ?", {10}, &pattern);
        });
    }
};

// Returns one time in milliseconds per run, in the order of the runs and not sorted.
template <class F>
std::vector<double> timed(int n, F&& f) {
    std::vector<double> ms;
    ms.reserve(n);
    for (int i = 0; i < n; ++i) {
        auto t = bench::Clock::now();
        f();
        ms.push_back(bench::ms_since(t));
    }
    return ms;
}

// Times n requests, then n rounds of the bare steps, and prints both with their ratio. n must be
// at least 1, since the ratio reads from both samples. An answer other than 200 is reported, but
// its time stays in the sample.
void figure(const std::string& label, int n, bench::KeepAliveClient& client, const std::string& target,
            const std::vector<std::function<void()>>& bare) {
    auto http = timed(n, [&] {
        auto [status, body] = client.get(target);
        if (status != 200) std::fprintf(stderr, "%s answered %u\n", target.c_str(), status);
    });
    // One sample covers all the steps together, so a request that reads two chapters is set
    // against two bare reads.
    auto direct = timed(n, [&] {
        for (const auto& step : bare) step();
    });
    std::printf("\n%s\n", label.c_str());
    // Cut to the 44-character label column, which leaves 38 for the target.
    bench::print_latencies(("  GET " + target).substr(0, 44).c_str(), http);
    bench::print_latencies("  bare SQLite", direct);
    // print_latencies sorted its own copies, and the lookup below needs sorted samples.
    std::sort(http.begin(), http.end());
    std::sort(direct.begin(), direct.end());
    // With 2,000 samples, p50 is index 1000 and p99 index 1980; the min keeps the index inside the
    // sample.
    auto p = [](const std::vector<double>& v, double q) { return v[std::min(v.size() - 1, std::size_t(q * v.size()))]; };
    std::printf("  HTTP/bare: p50 %.2fx  p99 %.2fx\n", p(http, 0.5) / p(direct, 0.5), p(http, 0.99) / p(direct, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, and the next line turns that into the default.
    int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (n <= 0) n = 2000;
    // Only constructed here: its directory is already known, so the modules can be written before
    // the server starts. The client is declared later and so closes its connection before this
    // destructor stops the server.
    bench::BenchServer bench_server;
    auto started = bench::Clock::now();
    generate(bench_server.dir(), "IDX.SQLite3", true);
    generate(bench_server.dir(), "NOIDX.SQLite3", false);
    std::printf("generated two translations in %.1f s\n", bench::ms_since(started) / 1000);
    if (!bench_server.start()) return 1;
    bench::KeepAliveClient client(bench_server.port());
    auto modules = bench_server.dir() / "bible_modules";
    // The bare runs open the very files that the server reads.
    Bare idx{(modules / "IDX.SQLite3").string()}, noidx{(modules / "NOIDX.SQLite3").string()};

    // The lambdas capture bare by reference, which is fine because figure runs them before it
    // returns.
    for (const auto& [code, bare] : {std::pair{std::string("IDX"), idx}, std::pair{std::string("NOIDX"), noidx}}) {
        std::printf("\n=== %s (%s)\n", code.c_str(), code == "IDX" ? "unique index on verses" : "no index");
        figure("books", n, client, "/api/v1/bible/" + code + "/books", {[&] { bare.books(); }});
        figure("PSA 119 (176 verses)", n, client, "/api/v1/bible/" + code + "/verses?book=PSA&chapter=119",
               {[&] { bare.chapter(230, 119); }});
        figure("PSA 117 (2 verses)", n, client, "/api/v1/bible/" + code + "/verses?book=PSA&chapter=117",
               {[&] { bare.chapter(230, 117); }});
        // The same translation stands on both sides, so the bare figure reads that chapter twice.
        figure("dual-verses JHN 3, both translations the same", n, client,
               "/api/v1/bible/dual-verses?book=JHN&chapter=3&primary=" + code + "&secondary=" + code,
               {[&] { bare.chapter(500, 3); }, [&] { bare.chapter(500, 3); }});
    }
    std::printf("\n=== search over both translations\n");
    // The query is kRareWord percent-encoded as UTF-8, so the two must change together. Three hits
    // stay below the limit of ten, so each bare search reads its whole table.
    figure("rare word", n, client, "/api/v1/bible/search?q=%D0%9C%D0%B5%D0%BB%D1%85%D0%B8%D1%81%D0%B5%D0%B4%D0%B5%D0%BA",
           {[&] { idx.search(kRareWord); }, [&] { noidx.search(kRareWord); }});
    // The query is the same word as in the bare searches, one of the eight that verse_text draws
    // from, so a scan can stop at its tenth hit.
    figure("common word", n, client, "/api/v1/bible/search?q=%D0%91%D0%BE%D0%B3",
           {[&] { idx.search("Бог"); }, [&] { noidx.search("Бог"); }});
    // The goals are only printed for comparison; the exit status does not depend on them.
    std::printf("\ngoals: books p99 < 2 ms with the index, < 15 ms without; chapter p99 < 1 ms with the index;"
                " every HTTP figure <= 2x its bare figure\n");
    return 0;
}
