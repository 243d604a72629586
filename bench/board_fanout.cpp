// Board fan-out: one holder and 50 screens. 5,000 BOARD_DRAW chunks of 16 points (strokes of
// 200 points), the time from each send until all 50 screens have it, first on an empty board,
// then on a board filled to its point budget. Then, with the full board: resident memory, the
// time until 50 new screens have their BOARD_STATE and its size, and the peak during 600 UNDOs.
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "bench_support.hpp"
#include "domain/board/board.hpp"
#include "support/ws_client.hpp"

using namespace orvane;
using nlohmann::json;

namespace {
constexpr int kScreens = 50;
constexpr int kChunks = 5000;
constexpr int kChunkPoints = 16;
constexpr int kStrokePoints = 200;
constexpr int kUndos = 600;

std::string chunk_text(const std::string& stroke, int side, int points, int seed) {
    json pts = json::array();
    for (int i = 0; i < points; ++i) pts.push_back({(seed * 7 + i * 13) % 10000, (seed * 11 + i * 17) % 10000, 128});
    return json{{"type", "BOARD_DRAW"}, {"strokeId", stroke}, {"tool", "pen"},  {"color", "#ffcc00"},
                {"width", 4},           {"side", side},       {"frame", {1920, 1080}}, {"points", pts}}
        .dump();
}

std::vector<std::unique_ptr<test::WsClient>> connect_screens(std::uint16_t port, int n, std::vector<double>* times,
                                                             std::size_t* state_bytes) {
    std::vector<std::unique_ptr<test::WsClient>> screens;
    for (int i = 0; i < n; ++i) {
        auto t = bench::Clock::now();
        screens.push_back(std::make_unique<test::WsClient>());
        if (!screens.back()->connect(port, "/ws?deviceId=screen-" + std::to_string(i)))
            std::fprintf(stderr, "connect failed\n");
        auto state = screens.back()->read_type("BOARD_STATE", std::chrono::seconds(30));
        if (times) times->push_back(bench::ms_since(t));
        if (state_bytes && state) *state_bytes = state->size();
    }
    return screens;
}

// Sends the chunks, waiting after each until every screen (and the holder) has it.
void draw_round(test::WsClient& holder, std::vector<std::unique_ptr<test::WsClient>>& screens, const char* label,
                const std::string& prefix) {
    std::vector<double> latencies;
    auto start = bench::Clock::now();
    for (int i = 0; i < kChunks; ++i) {
        const int stroke = i * kChunkPoints / kStrokePoints;
        auto text = chunk_text(prefix + std::to_string(stroke), 0, kChunkPoints, i);
        auto t = bench::Clock::now();
        holder.send(text);
        for (auto& s : screens) s->read_type("BOARD_DRAW");
        latencies.push_back(bench::ms_since(t));
        holder.read_type("BOARD_DRAW");
    }
    double seconds = bench::ms_since(start) / 1000.0;
    bench::print_latencies(label, latencies);
    std::printf("%-44s %.0f chunks/s\n", "", kChunks / seconds);
}

// Peak resident memory from now on (clear_refs 5 resets the high-water mark).
void reset_peak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }
}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come, also into a file
    bench::BenchServer bench_server;
    if (!bench_server.start()) return 1;
    auto& server = bench_server.process();
    const auto port = server.port();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    test::WsClient holder;
    holder.connect(port, "/ws?deviceId=holder&deviceName=Desk");
    holder.read_type("BOARD_STATE");
    holder.send(R"({"type":"BOARD_COMMAND","command":"TAKE"})");
    holder.read_type("BOARD_STATE");

    auto screens = connect_screens(port, kScreens, nullptr, nullptr);
    std::printf("resident memory, empty board, %d screens: %ld KiB\n", kScreens, bench::rss_kib(server.pid()));
    draw_round(holder, screens, "chunk until 50 screens have it (empty board)", "e");
    screens.clear();

    // Fill: side 1 to the budget, side 0 to the budget less what the second round draws.
    holder.send(R"({"type":"BOARD_COMMAND","command":"CLEAR"})");
    holder.read_type("BOARD_STATE");
    const std::size_t round_points = static_cast<std::size_t>(kChunks) * kChunkPoints;
    int fill = 0;
    for (int side = 0; side < 2; ++side) {
        std::size_t want = domain::board::kMaxSidePoints - (side == 0 ? round_points : 0);
        while (want > 0) {
            int n = static_cast<int>(std::min<std::size_t>(want, domain::board::kMaxStrokePoints));
            holder.send(chunk_text("fill-" + std::to_string(fill), side, n, fill));
            ++fill;
            holder.read_type("BOARD_DRAW", std::chrono::seconds(30));
            want -= static_cast<std::size_t>(n);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("resident memory, full board, no screens: %ld KiB\n", bench::rss_kib(server.pid()));

    std::vector<double> greet;
    std::size_t state_bytes = 0;
    screens = connect_screens(port, kScreens, &greet, &state_bytes);
    bench::print_percentiles("new screen until its BOARD_STATE (full board)", greet);
    std::printf("BOARD_STATE of the full side: %zu bytes\n", state_bytes);
    std::printf("resident memory, full board, %d screens: %ld KiB\n", kScreens, bench::rss_kib(server.pid()));

    draw_round(holder, screens, "chunk until 50 screens have it (full board)", "f");

    // A burst of UNDOs, each publishing the whole side, while the screens read what they can.
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (auto& s : screens)
        readers.emplace_back([&done, c = s.get()] {
            while (!done) c->read(std::chrono::milliseconds(200));
        });
    reset_peak(server.pid());
    auto t = bench::Clock::now();
    for (int i = 0; i < kUndos; ++i) holder.send(R"({"type":"BOARD_COMMAND","command":"UNDO"})");
    holder.send(R"({"type":"BOARD_COMMAND","command":"FLIP"})");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::printf("%d UNDOs sent in %.0f ms; peak resident memory during them: %ld KiB, now %ld KiB\n", kUndos,
                bench::ms_since(t), bench::status_kib(server.pid(), "VmHWM"), bench::rss_kib(server.pid()));
    done = true;
    for (auto& r : readers) r.join();
    return 0;
}
