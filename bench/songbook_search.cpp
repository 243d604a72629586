// Search as you type over 10 generated collections of 5,000 songs each: GET /api/v1/songs/search
// on the running server and SongbookService::search in process, title and lyrics modes, over
// every collection and over one; the bare FTS5 MATCH for the same lyrics terms; the server's
// resident memory; and one whole collection with its parts.
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "bench_support.hpp"
#include "songbook_generator.hpp"
#include "domain/songbook/search.hpp"
#include "infrastructure/songbook/wiring.hpp"
#include "support/songbook_files.hpp"

using namespace orvane;
using bench::bind_text;
using bench::capitalised;
using bench::Rng;
using bench::Vocabulary;
using bench::words;

namespace {

// Writes the collections with SQLite, starts the server on them, and turns a few songs picked on
// the way into a list of growing queries. The same list then runs through the HTTP endpoint,
// through the service built inside this process and, for lyrics, through plain SQLite. Times are
// gathered per label of mode and scope, so the ratios at the end compare the layers on the same
// queries. Memory readings concern the server process, so the in-process pass isn't in them.
constexpr int kCollections = 10;
constexpr int kSongsPerCollection = 5000;
constexpr int kTypedSongs = 12;  // songs whose title, number and a lyric word are typed
constexpr std::uint32_t kSeed = 20240611;

struct Typed {
    int collection;
    std::string title, number, lyric_word;
};

// Writes the collections and returns the songs to type, chosen with the same generator.
std::vector<Typed> generate(const std::filesystem::path& data_dir) {
    // The draws come from this one generator in a fixed order; adding, dropping or moving one
    // changes the songs that follow and with them the songs picked to type.
    Rng rng(kSeed);
    const Vocabulary vocabulary(rng);
    std::vector<Typed> typed;
    for (int c = 0; c < kCollections; ++c) {
        auto id = "book" + std::to_string(c);
        auto file = test::write_collection(data_dir, id, test::kFullSongbookSchema);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        std::string info = "INSERT INTO info VALUES ('title', 'Сборник " + std::to_string(c) +
                           "'), ('module_type', 'songbook'), ('songs_count', '" +
                           std::to_string(kSongsPerCollection) + "')";
        sqlite3_exec(db, info.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "INSERT INTO categories (id, name) VALUES (1, 'Хвала'), (2, 'Поклонение')", nullptr, nullptr,
                     nullptr);
        sqlite3_stmt *song = nullptr, *part = nullptr, *fts = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO songs (id, number, title, category_id, key, sort_number) VALUES (?1, ?2, ?3, "
                           "?4, 'G', ?1)",
                           -1, &song, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO song_parts (song_id, part_type, label, text, sort_order) VALUES (?1, ?2, ?3, "
                           "?4, ?5)",
                           -1, &part, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO song_fts (song_id, number, title, alt_title, content) VALUES (?1, ?2, ?3, '', ?4)",
                           -1, &fts, nullptr);
        for (int s = 1; s <= kSongsPerCollection; ++s) {
            // About one song in ten gets a letter after its number, such as 17а or 17б, which is
            // why the number is bound as text while the id stays an integer.
            std::string number = std::to_string(s) + (rng.below(10) == 0 ? (rng.below(2) ? "а" : "б") : "");
            std::string title = capitalised(words(rng, vocabulary, 2 + rng.below(4)));
            sqlite3_bind_int(song, 1, s);
            bind_text(song, 2, number);
            bind_text(song, 3, title);
            sqlite3_bind_int(song, 4, 1 + rng.below(2));
            sqlite3_step(song);
            sqlite3_reset(song);
            int parts = 4 + rng.below(3);
            std::string some_word;
            for (int p = 0; p < parts; ++p) {
                std::string text;
                for (int line = 0; line < 4; ++line) text += (line ? "\n" : "") + capitalised(words(rng, vocabulary, 5 + rng.below(3)));
                // Takes the second word of the second part, which every song has since there are
                // at least four parts. A line has at least five words, so both spaces exist; in a
                // line that starts "Бег дом река" they stand at bytes 6 and 13, and the six bytes
                // between them are дом.
                if (p == 1) some_word = text.substr(text.find(' ') + 1, text.find(' ', text.find(' ') + 1) - text.find(' ') - 1);
                sqlite3_bind_int(part, 1, s);
                bind_text(part, 2, p % 2 ? "chorus" : "verse");
                bind_text(part, 3, std::to_string(p + 1));
                bind_text(part, 4, text);
                sqlite3_bind_int(part, 5, p);
                sqlite3_step(part);
                sqlite3_reset(part);
                // One full-text row per part with number and title repeated, so one song can match
                // several times; bare_fts() uses DISTINCT for that reason.
                sqlite3_bind_int(fts, 1, s);
                bind_text(fts, 2, number);
                bind_text(fts, 3, title);
                bind_text(fts, 4, text);
                sqlite3_step(fts);
                sqlite3_reset(fts);
            }
            // Each song has a chance of 1 in 2,500, about two per collection, until twelve are
            // chosen. The count is tested first, so after that no more numbers are drawn here.
            // Fewer than twelve may come out; main() works with what it gets.
            if (static_cast<int>(typed.size()) < kTypedSongs && rng.below(kSongsPerCollection / 2) == 0)
                typed.push_back({c, title, number, some_word});
        }
        sqlite3_finalize(song);
        sqlite3_finalize(part);
        sqlite3_finalize(fts);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    return typed;
}

// Every prefix of the text, one character more each time.
std::vector<std::string> prefixes(const std::string& text, std::size_t max_chars) {
    std::vector<std::string> out;
    std::size_t chars = 0;
    for (std::size_t i = 1; i <= text.size() && chars < max_chars; ++i) {
        // Skips cuts that would fall before a UTF-8 continuation byte (10xxxxxx), so each prefix
        // ends on a whole character: дом gives д, до and дом at 2, 4 and 6 bytes. The end of the
        // text needs no such test, and an empty text gives no prefixes.
        if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        out.push_back(text.substr(0, i));
        ++chars;
    }
    return out;
}

std::string url_encode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        // c is unsigned because isalnum is undefined for negative values other than EOF; a space
        // becomes %20 and б becomes %D0%B1.
        if (std::isalnum(c) || c == '-' || c == '_') out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

struct Query {
    std::string text;
    bool lyrics;
    std::optional<std::string> collection;  // one collection, or every one
};

// The bare figure: for each wanted file, open read-only, MATCH the same terms, read the ids.
std::size_t bare_fts(const std::filesystem::path& folder, const Query& q) {
    auto terms = domain::songbook::fts_prefix_query(domain::songbook::normalize_for_search(q.text));
    // Text that leaves no search terms ends here with 0, before a file is opened.
    if (!terms) return 0;
    std::size_t found = 0;
    // Stops at 100 ids over all files together: after 70 from the earlier ones, the next file is
    // asked for at most 30. Opening and closing each file belongs to the work being timed.
    for (int c = 0; c < kCollections && found < 100; ++c) {
        auto id = "book" + std::to_string(c);
        if (q.collection && *q.collection != id) continue;
        sqlite3* db = nullptr;
        sqlite3_open_v2((folder / (id + ".sng.sqlite3")).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT DISTINCT song_id FROM song_fts WHERE song_fts MATCH ?1 LIMIT ?2", -1, &st,
                           nullptr);
        bind_text(st, 1, *terms);
        sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(100 - found));
        while (sqlite3_step(st) == SQLITE_ROW) {
            (void)sqlite3_column_int64(st, 0);
            ++found;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    return found;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::BenchServer bench_server;
    std::printf("generating %d collections x %d songs ...\n", kCollections, kSongsPerCollection);
    auto gen_start = bench::Clock::now();
    auto typed = generate(bench_server.dir());
    std::printf("generated in %.1f s; typing %zu songs\n", bench::ms_since(gen_start) / 1000, typed.size());
    if (!bench_server.start()) return 1;
    auto& server = bench_server.process();
    std::printf("resident memory idle: %ld KiB\n", bench::rss_kib(server.pid()));

    std::vector<Query> queries;
    // Each song gives two modes, two scopes and three sources with up to 12 prefixes each, so at
    // most 144 queries, and 1,728 for twelve songs. Repeated texts stay in the list.
    for (const auto& t : typed) {
        auto coll = "book" + std::to_string(t.collection);
        for (bool lyrics : {false, true})
            for (std::optional<std::string> scope : {std::optional<std::string>{}, std::optional<std::string>{coll}})
                for (const auto* source : {&t.title, &t.number, &t.lyric_word})
                    for (const auto& p : prefixes(*source, 12)) queries.push_back({p, lyrics, scope});
    }

    struct Figures {
        std::vector<double> http, service, bare;
    };
    std::map<std::string, Figures> figures;
    auto label = [](const Query& q) {
        return std::string(q.lyrics ? "lyrics" : "title") + (q.collection ? ", one collection" : ", every collection");
    };

    long peak_rss = 0;
    {
        bench::KeepAliveClient http(server.port());
        // The server's own share: an empty query answers [] without opening a file.
        std::vector<double> empty;
        for (int i = 0; i < 200; ++i) {
            auto t = bench::Clock::now();
            http.get("/api/v1/songs/search?q=");
            empty.push_back(bench::ms_since(t));
        }
        bench::print_percentiles("GET /api/v1/songs/search, empty query", empty);
        for (std::size_t i = 0; i < queries.size(); ++i) {
            const auto& q = queries[i];
            std::string target = "/api/v1/songs/search?q=" + url_encode(q.text) + (q.lyrics ? "&mode=lyrics" : "");
            if (q.collection) target += "&collections=" + *q.collection;
            // The target is built before the clock starts, and memory is read after the time is
            // taken, on every 50th query, so neither is in the figure.
            auto t = bench::Clock::now();
            auto [status, body] = http.get(target);
            figures[label(q)].http.push_back(bench::ms_since(t));
            if (status != 200) std::fprintf(stderr, "search answered %u\n", status);
            if (i % 50 == 0) peak_rss = std::max(peak_rss, bench::rss_kib(server.pid()));
        }
    }
    peak_rss = std::max(peak_rss, bench::rss_kib(server.pid()));
    std::printf("resident memory after the searches: %ld KiB (peak sampled %ld KiB)\n", bench::rss_kib(server.pid()),
                peak_rss);

    auto folder = infra::songbook::songbooks_dir(bench_server.dir());
    // A second instance in this process, working on the same data directory while the server still
    // runs.
    auto service = infra::songbook::build_songbook(bench_server.dir(), nullptr, nullptr);
    for (const auto& q : queries) {
        // Making the request is kept out of the time, which covers the search alone.
        auto request = domain::songbook::SearchRequest::make(q.text, q.lyrics ? std::optional<std::string>("lyrics")
                                                                               : std::nullopt,
                                                             q.collection, std::nullopt);
        auto t = bench::Clock::now();
        auto hits = service->search(request);
        figures[label(q)].service.push_back(bench::ms_since(t));
        if (q.lyrics) {
            t = bench::Clock::now();
            bare_fts(folder, q);
            figures[label(q)].bare.push_back(bench::ms_since(t));
        }
    }

    // Takes its vector by value so that sorting leaves the figures in their order. The index is
    // the fraction times the count, rounded down: of 200 values, 0.95 picks index 190. The cap
    // matters for a fraction of 1, which would point one past the end, and an empty vector gives
    // 0.
    auto p = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
    };
    for (auto& [name, f] : figures) {
        std::printf("\n%s\n", name.c_str());
        bench::print_percentiles("  GET /api/v1/songs/search", f.http);
        bench::print_percentiles("  SongbookService::search", f.service);
        // Title queries have no bare times; without this test their ratios would divide by the 0
        // that p gives for an empty vector.
        if (!f.bare.empty()) {
            bench::print_percentiles("  bare FTS5 MATCH", f.bare);
            std::printf("  ratio service/bare: p50 %.2fx  p95 %.2fx; HTTP/bare: p50 %.2fx  p95 %.2fx\n",
                        p(f.service, 0.5) / p(f.bare, 0.5), p(f.service, 0.95) / p(f.bare, 0.95),
                        p(f.http, 0.5) / p(f.bare, 0.5), p(f.http, 0.95) / p(f.bare, 0.95));
        }
    }

    {
        bench::KeepAliveClient http(server.port());
        std::vector<double> times;
        std::size_t bytes = 0;
        for (int i = 0; i < 5; ++i) {
            auto t = bench::Clock::now();
            auto [status, body] = http.get("/api/v1/songs/book0");
            times.push_back(bench::ms_since(t));
            bytes = body.size();
            if (status != 200) std::fprintf(stderr, "collection answered %u\n", status);
        }
        peak_rss = std::max(peak_rss, bench::rss_kib(server.pid()));
        std::printf("\nGET /api/v1/songs/book0 (%d songs with parts): %zu bytes\n", kSongsPerCollection, bytes);
        bench::print_percentiles("  whole collection", times);
    }
    // The sampled peak can miss a rise between two readings; the high-water mark is kept by the
    // kernel and covers the server's whole life, start-up included.
    std::printf("\nresident memory: peak sampled %ld KiB, high-water mark %ld KiB\n", peak_rss,
                bench::status_kib(server.pid(), "VmHWM"));
    return 0;
}
