// Fan-out: 200 connected screens, 2,000 live commands, the time from each command until every
// screen has its STATE_UPDATE; the same while one screen has stopped reading; resident memory.
#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include <atomic>
#include <thread>

#include "bench_support.hpp"
#include "support/server_process.hpp"
#include "support/ws_client.hpp"

using namespace orvane;
using nlohmann::json;

namespace {
constexpr int kScreens = 200;
constexpr int kCommands = 2000;

void run_round(test::ServerProcess& server, std::vector<std::unique_ptr<test::WsClient>>& screens,
               const char* label) {
    bench::KeepAliveClient http(server.port());
    std::vector<double> latencies;
    for (int i = 0; i < kCommands; ++i) {
        json body = {{"action", "show"}, {"slide", {{"id", "s" + std::to_string(i)}, {"title", "T"}, {"text", "x"}}}};
        auto t = bench::Clock::now();
        http.post_json("/api/v1/control/live", body.dump(), "chief-pass-badge");
        for (auto& s : screens) s->read_type("STATE_UPDATE");
        latencies.push_back(bench::ms_since(t));
    }
    bench::print_latencies(label, latencies);
}
}  // namespace

int main() {
    bench::BenchServer bench_server;
    if (!bench_server.start()) return 1;
    auto& server = bench_server.process();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::printf("resident memory idle: %ld KiB\n", bench::rss_kib(server.pid()));

    std::vector<std::unique_ptr<test::WsClient>> screens;
    for (int i = 0; i < kScreens; ++i) {
        screens.push_back(std::make_unique<test::WsClient>());
        if (!screens.back()->connect(server.port(), "/ws?token=screens-pass-badge")) std::fprintf(stderr, "connect failed\n");
        screens.back()->read_type("STATE_UPDATE");
    }
    std::printf("resident memory with %d screens: %ld KiB\n", kScreens, bench::rss_kib(server.pid()));

    run_round(server, screens, "command until all 200 screens have it");

    test::WsClient stalled;
    stalled.use_small_receive_buffer();
    stalled.connect(server.port(), "/ws?token=screens-pass-badge");
    stalled.read_type("STATE_UPDATE");
    run_round(server, screens, "the same with one screen not reading");
    std::printf("resident memory after both rounds: %ld KiB\n", bench::rss_kib(server.pid()));

    return 0;
}
