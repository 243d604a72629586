// Slide fitting and stepping. Pure: adaptive chunking of a generated 176-verse chapter at three
// screen sizes, single and dual, a 5,000-word verse at 320 × 240, and the slides of a 30-part,
// 12-line song. Through the running server: HTTP "next" and "prev" through that song in a real
// collection file, each answer carrying the next-slide preview.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "bench_support.hpp"
#include "domain/broadcast/layout.hpp"
#include "support/songbook_files.hpp"

using namespace orvane;
using nlohmann::json;
using domain::broadcast::split_verse_chunks_adaptive;

namespace {

// Measures how long slide fitting and stepping take, first as plain function calls and then over
// HTTP. The pure part times split_verse_chunks_adaptive on generated text and prints percentiles.
// The server part writes a generated song as a collection file, starts a server on it, puts the
// first slide live, and then times "next" and "prev" requests over one client. All text comes from
// a fixed word list and a seed, so each run works on the same input.
const std::string kAdmin = "chief-pass-badge";

// Builds n words joined by single spaces. The step of 7 shares no factor with the 23 entries, so
// every word appears once before any repeats: seed 3 picks entries 3, 10, 17, 1 and so on.
// Changing the list's length means changing the 23 too.
std::string words(std::size_t n, std::size_t seed) {
    static const char* kWords[] = {"и", "сказал", "Господь", "ибо", "так", "возлюбил", "мир", "что", "отдал",
                                   "Сына", "Своего", "Единородного,", "дабы", "всякий", "верующий", "в", "Него,",
                                   "не", "погиб,", "но", "имел", "жизнь", "вечную."};
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i ? " " : "") + std::string(kWords[(seed + i * 7) % 23]);
    return out;
}

void pure_chapter() {
    std::vector<std::string> verses;
    // Lengths cycle from 12 to 31 words, except index 100, which gets 90 so that one verse stands
    // far above the rest.
    for (std::size_t v = 0; v < 176; ++v) verses.push_back(words(v == 100 ? 90 : 12 + v % 20, v));
    const std::pair<std::uint32_t, std::uint32_t> screens[] = {{1920, 1080}, {800, 600}, {320, 240}};
    for (auto [w, h] : screens) {
        for (bool dual : {false, true}) {
            std::vector<double> us;
            std::size_t chunks = 0;
            for (const auto& v : verses) {
                std::optional<std::string> second;
                // Built before the clock starts, so only the split is timed. The seed is the
                // verse's byte length, which varies the second text between verses.
                if (dual) second = words(16, v.size());
                auto t = bench::Clock::now();
                chunks += split_verse_chunks_adaptive(v, second, w, 70, h, {}).size();
                us.push_back(bench::ms_since(t) * 1000.0);
            }
            // The percentiles are read by position, so the samples must be sorted first. With 176
            // samples p50 is index 88 and p99 is index 174, the second slowest.
            std::sort(us.begin(), us.end());
            std::printf("chapter of 176 verses %4ux%-4u %-6s chunks=%-4zu p50=%.1f us  p99=%.1f us  max=%.1f us\n", w,
                        h, dual ? "dual" : "single", chunks, us[us.size() / 2], us[us.size() * 99 / 100], us.back());
        }
    }
    auto huge = words(5000, 3);
    auto t = bench::Clock::now();
    auto chunks = split_verse_chunks_adaptive(huge, std::nullopt, 320, 70, 240, {}).size();
    std::printf("5,000-word verse at 320x240: %zu chunks in %.2f ms (goal < 50 ms)\n", chunks, bench::ms_since(t));
}

// Returns the schema plus one song whose parts have ids 100 to 129 and alternate verse and chorus,
// starting with a verse. The text goes into the SQL literals unescaped, which works because no
// word in the list holds an apostrophe.
std::string song_sql() {
    std::string sql = std::string(test::kFullSongbookSchema) +
                      "INSERT INTO info VALUES ('title', 'Бенч');"
                      "INSERT INTO songs (id, number, title, sort_number) VALUES (1, '1', 'Длинная', 1);";
    for (int p = 0; p < 30; ++p) {
        std::string text;
        for (int l = 0; l < 12; ++l) text += (l ? "\n" : "") + words(6, p * 12 + l);
        sql += "INSERT INTO song_parts (id, song_id, part_type, label, text, sort_order) VALUES (" +
               std::to_string(100 + p) + ", 1, '" + (p % 2 ? "chorus" : "verse") + "', 'Часть " + std::to_string(p) +
               "', '" + text + "', " + std::to_string(p) + ");";
    }
    return sql;
}

}  // namespace

int main() {
    pure_chapter();

    bench::BenchServer bench_server;
    test::write_collection(bench_server.dir(), "bench", song_sql());
    if (!bench_server.start()) return 1;
    bench::KeepAliveClient http(bench_server.port());
    // The ids must agree with song_sql: collection "bench", song 1, and part 100, the first one.
    json show = {{"action", "show"},
                 {"slide", {{"id", "song-bench:1-bench-1-100-sub-0"}, {"type", "songs"}, {"songId", "bench:1"},
                            {"collectionId", "bench"}, {"partId", "bench-1-100"}, {"subIndex", 0}, {"subTotal", 6},
                            {"text", "x"}}}};
    if (http.post_json("/api/v1/control/live", show.dump(), kAdmin) != 200) return 1;
    std::vector<double> next, prev;
    const std::string next_body = R"({"action":"next"})", prev_body = R"({"action":"prev"})";
    for (int round = 0; round < 5; ++round) {
        // 180 is 30 parts times the subTotal of 6 sent above. The same number of "prev" requests
        // follows, so each round walks the song forwards and then back.
        for (int i = 0; i < 180; ++i) {
            auto t = bench::Clock::now();
            http.post_json("/api/v1/control/live", next_body, kAdmin);
            next.push_back(bench::ms_since(t));
        }
        for (int i = 0; i < 180; ++i) {
            auto t = bench::Clock::now();
            http.post_json("/api/v1/control/live", prev_body, kAdmin);
            prev.push_back(bench::ms_since(t));
        }
    }
    bench::print_latencies("HTTP next through a 30-part song", next);
    bench::print_latencies("HTTP prev through a 30-part song", prev);
    std::printf("goal: p99 < 2 ms per step\n");
    return 0;
}
