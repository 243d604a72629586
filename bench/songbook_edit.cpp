// Song edits and collection uploads on the running server: PUT of a six-part song in a
// 5,000-song collection with full-text rows (p50/p95/p99 over 1,000 updates, alone and while a
// search is typed), and a 300 MiB songbook upload whose bulk is a padding table (wall time and
// the server's peak resident memory above idle, for one upload and for four at once).
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "bench_support.hpp"
#include "songbook_generator.hpp"
#include "support/form_body.hpp"
#include "support/songbook_files.hpp"

using namespace orvane;
using bench::bind_text;
using bench::capitalised;
using bench::Rng;
using bench::Vocabulary;
using bench::words;
namespace http = boost::beast::http;

namespace {

// Fills a collection through SQLite directly, starts the server on it, then drives it over HTTP
// and reads its memory figures from outside by process id. Edits are timed in two rounds, the
// second with a thread sending searches alongside; the uploads come last, one and then several at
// once. The main thread's generator feeds the vocabulary, the songs and the edit bodies in turn,
// so an added or moved draw changes the data after it.
constexpr int kSongs = 5000;
constexpr int kUpdates = 1000;
constexpr std::size_t kUploadBytes = 300u << 20;
constexpr int kParallelUploads = 4;
constexpr std::uint32_t kSeed = 20241229;

// Places a part_number column right behind part_type, because the insert in generate() fills that
// column. The base schema must hold the searched text to the letter, comma included.
std::string part_schema() {
    std::string s = test::kFullSongbookSchema;
    auto at = s.find("part_type TEXT,");
    s.insert(at + std::string("part_type TEXT,").size(), " part_number INTEGER,");
    return s;
}

// One collection "hymns" of kSongs songs with four to six parts and their full-text rows.
void generate(const std::filesystem::path& data_dir, Rng& rng, const Vocabulary& vocabulary) {
    auto file = test::write_collection(data_dir, "hymns", part_schema() + "PRAGMA journal_mode = WAL;");
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // One transaction spans all the inserts; without it SQLite would commit each of the roughly
    // 55,000 rows on its own.
    sqlite3_exec(db, "BEGIN; INSERT INTO info VALUES ('title', 'Гимны')", nullptr, nullptr, nullptr);
    sqlite3_stmt *song = nullptr, *part = nullptr, *fts = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO songs (id, number, title, sort_number) VALUES (?1, ?1, ?2, ?1)", -1, &song, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO song_parts (song_id, part_type, part_number, label, text, sort_order) "
                           "VALUES (?1, 'verse', ?2, ?3, ?4, ?2)", -1, &part, nullptr);
    // One full-text row per part, so a song has four to six rows with the same song_id and title.
    sqlite3_prepare_v2(db, "INSERT INTO song_fts (song_id, number, title, alt_title, content) VALUES (?1, ?1, ?2, '', ?3)",
                       -1, &fts, nullptr);
    for (int s = 1; s <= kSongs; ++s) {
        auto title = capitalised(words(rng, vocabulary, 3));
        sqlite3_bind_int(song, 1, s);
        bind_text(song, 2, title);
        sqlite3_step(song);
        sqlite3_reset(song);
        for (int p = 0, n = 4 + rng.below(3); p < n; ++p) {
            auto text = capitalised(words(rng, vocabulary, 24));
            sqlite3_bind_int(part, 1, s);
            sqlite3_bind_int(part, 2, p);
            bind_text(part, 3, "Куплет " + std::to_string(p + 1));
            bind_text(part, 4, text);
            sqlite3_step(part);
            sqlite3_reset(part);
            sqlite3_bind_int(fts, 1, s);
            bind_text(fts, 2, title);
            bind_text(fts, 3, text);
            sqlite3_step(fts);
            sqlite3_reset(fts);
        }
    }
    // Statements go before the connection: sqlite3_close refuses to close while one is left.
    sqlite3_finalize(song);
    sqlite3_finalize(part);
    sqlite3_finalize(fts);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The JSON is put together without escaping, which holds only because the generated words consist
// of Cyrillic letters and the joints between them are spaces; a quote or backslash in the
// vocabulary would break the body.
std::string six_parts_body(Rng& rng, const Vocabulary& vocabulary) {
    std::string parts;
    for (int p = 0; p < 6; ++p) {
        parts += (p ? "," : "");
        parts += R"({"id":"","type":"verse","label":"Куплет )" + std::to_string(p + 1) + R"(","text":")" +
                 words(rng, vocabulary, 24) + R"("})";
    }
    return R"({"title":")" + capitalised(words(rng, vocabulary, 3)) + R"(","parts":[)" + parts + "]}";
}

// Encodes every byte, so a letter of two bytes becomes two escapes: б, bytes D0 B1, turns into
// %D0%B1. The unsigned type keeps c >> 4 within 0 to 15 for the table.
std::string url_encode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::vector<double> updates(std::uint16_t port, Rng& rng, const Vocabulary& vocabulary) {
    bench::KeepAliveClient client(port);
    std::vector<double> ms;
    for (int i = 0; i < kUpdates; ++i) {
        auto body = six_parts_body(rng, vocabulary);
        // below() yields 0 to 4999, so adding 1 gives exactly the ids 1 to 5000 that generate()
        // wrote. An answer other than 200 is reported, but its time still counts.
        auto target = "/api/v1/songs/hymns/hymns:" + std::to_string(1 + rng.below(kSongs));
        auto t = bench::Clock::now();
        auto status = client.send(http::verb::put, target, "application/json", body);
        ms.push_back(bench::ms_since(t));
        if (status != 200) std::fprintf(stderr, "PUT answered %u\n", status);
    }
    return ms;
}

// A songbook of about `bytes`: a songs table and a padding table of blobs.
std::string upload_form(std::size_t bytes) {
    auto file = std::filesystem::temp_directory_path() / ("orvane-bench-upload-" + std::to_string(::getpid()));
    std::filesystem::remove(file);
    // One row per MiB asked for: 300 MiB gives 300 blobs of 1,048,000 bytes, 314,400,000 in all,
    // just under the target before page overhead and the small tables. Below 1 MiB the recursion
    // still yields its first row, so one blob is written.
    test::run_sql(file, "CREATE TABLE info (name, value); INSERT INTO info VALUES ('title', 'Большой');"
                        "CREATE TABLE songs (id INTEGER PRIMARY KEY, number, title, sort_number);"
                        "CREATE TABLE padding (b BLOB);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(bytes / (1 << 20)) +
                            ") INSERT INTO padding SELECT randomblob(1048000) FROM n;");
    std::ifstream in(file, std::ios::binary);
    std::string content{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(file);
    return test::form_body({test::file_part("big.sng.sqlite3", std::move(content)), {"overwrite", {}, {}, "true"}});
}

void uploads(std::uint16_t port, pid_t pid, const std::string& form, int at_once, long idle_kib) {
    std::atomic<bool> done{false};
    long peak = 0, peak_anon = 0, peak_file = 0;
    // Only the sampler writes the peaks, and they are read after its join, so plain longs will do;
    // done is atomic because two threads touch it while both run. Each peak is its own maximum, so
    // the anonymous and file-backed ones may come from different moments and need not add up.
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, bench::rss_kib(pid));
            // The spooled bodies are mapped, so their pages count as file-backed, not anonymous.
            peak_anon = std::max(peak_anon, bench::status_kib(pid, "RssAnon"));
            peak_file = std::max(peak_file, bench::status_kib(pid, "RssFile"));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    auto t = bench::Clock::now();
    std::vector<std::thread> senders;
    for (int i = 0; i < at_once; ++i)
        senders.emplace_back([&, i] {
            bench::KeepAliveClient client(port);
            auto status = client.send(http::verb::post, "/api/v1/songs/collections/import", test::kFormContentType, form);
            if (status != 200) std::fprintf(stderr, "upload %d answered %u\n", i, status);
        });
    for (auto& s : senders) s.join();
    // Taken before the sampler is stopped, whose last sleep would otherwise add up to 10 ms.
    double wall = bench::ms_since(t);
    done = true;
    sampler.join();
    std::printf("%d upload(s) of %zu MiB: %.0f ms wall; peak resident %ld KiB above idle (sampled every 10 ms; "
                "peaks %ld KiB anonymous, %ld KiB file-backed)\n",
                at_once, form.size() >> 20, wall, peak - idle_kib, peak_anon, peak_file);
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::BenchServer bench_server;
    Rng rng(kSeed);
    const Vocabulary vocabulary(rng);
    std::printf("generating one collection of %d songs ...\n", kSongs);
    // Must come before the start: the collection is written while this server isn't yet running on
    // it.
    generate(bench_server.dir(), rng, vocabulary);
    if (!bench_server.start()) return 1;
    auto& server = bench_server.process();
    const long idle = bench::rss_kib(server.pid());
    const long idle_anon = bench::status_kib(server.pid(), "RssAnon");
    std::printf("resident memory idle: %ld KiB (%ld KiB anonymous)\n", idle, idle_anon);
    // Before and after the edits, and what stays: the goal is under 25 MB above idle.
    // Read at once and again once the server has been idle for a while: what it keeps is the goal.
    auto growth = [&](const char* after) {
        for (const char* when : {"at once", "3 s later"}) {
            if (when[0] == '3') std::this_thread::sleep_for(std::chrono::seconds(3));
            long rss = bench::rss_kib(server.pid()), anon = bench::status_kib(server.pid(), "RssAnon");
            std::printf("resident memory after %s, %s: %ld KiB (%ld KiB anonymous); %+.1f MB above idle (%+.1f MB "
                        "anonymous)\n",
                        after, when, rss, anon, (rss - idle) / 1024.0, (anon - idle_anon) / 1024.0);
        }
    };

    bench::print_percentiles("PUT six-part song, alone", updates(bench_server.port(), rng, vocabulary));
    growth("the updates");

    std::atomic<bool> typing{true};
    std::thread typist([&] {
        bench::KeepAliveClient client(bench_server.port());
        // A generator of its own, since Rng changes its state without a lock and the main thread
        // is drawing from rng at the same time. The other seed also makes a different vocabulary
        // from the one in the songs.
        Rng own(kSeed + 1);
        const Vocabulary typed(own);
        while (typing) {
            auto w = words(own, typed, 1);
            // A step of two bytes is one Cyrillic letter, so a prefix never ends inside a
            // character: a word of three letters sends prefixes of 2, 4 and 6 bytes. Checking
            // typing here as well lets the thread stop in the middle of a word.
            for (std::size_t i = 2; i <= w.size() && typing; i += 2)
                client.get("/api/v1/songs/search?q=" + url_encode(w.substr(0, i)) + (own.below(2) ? "&mode=lyrics" : ""));
        }
    });
    bench::print_percentiles("PUT six-part song, while a search is typed", updates(bench_server.port(), rng, vocabulary));
    typing = false;
    typist.join();
    growth("the updates and searches");

    std::printf("building a %zu MiB songbook upload ...\n", kUploadBytes >> 20);
    auto form = upload_form(kUploadBytes);
    const long before = bench::rss_kib(server.pid());
    uploads(bench_server.port(), server.pid(), form, 1, before);
    uploads(bench_server.port(), server.pid(), form, kParallelUploads, before);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("resident memory after the uploads: %ld KiB (before them %ld KiB)\n", bench::rss_kib(server.pid()),
                before);
    growth("the uploads");
    return 0;
}
