// Live commands: POST /api/v1/control/live alternating two slides, with "live_state.json"
// written on every command; then the WebSocket COMMAND road to 50 connected screens.
#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "bench_support.hpp"
#include "support/server_process.hpp"
#include "support/ws_client.hpp"

using namespace orvane;
using nlohmann::json;

namespace {
// The HTTP requests and the controlling socket both present this; the screens connect with a token
// of their own.
const std::string kAdmin = "chief-pass-badge";

// Odd and even numbers give different ids, so each command replaces the slide on air instead of
// repeating it.
std::string slide_body(int i) {
    json body = {{"action", "show"},
                 {"slide", {{"id", i % 2 ? "slide-a" : "slide-b"}, {"title", "Псалом"}, {"text", "Строка первая\nСтрока вторая"}}}};
    return body.dump();
}
}  // namespace

int main() {
    bench::BenchServer bench_server;
    if (!bench_server.start()) return 1;
    auto& server = bench_server.process();
    std::printf("data directory: %s\n", bench_server.dir().c_str());

    constexpr int kCommands = 2000;
    {
        // One client serves all the commands in turn, so a command is sent only after the previous
        // one was answered and the rate follows from the latency.
        bench::KeepAliveClient http(server.port());
        std::vector<double> latencies;
        const auto cpu_before = bench::cpu_times(server.pid());
        auto start = bench::Clock::now();
        for (int i = 0; i < kCommands; ++i) {
            auto t = bench::Clock::now();
            // A refusal is only reported; its time still counts in the latencies and the rate.
            if (http.post_json("/api/v1/control/live", slide_body(i), kAdmin) != 200) std::fprintf(stderr, "refused\n");
            latencies.push_back(bench::ms_since(t));
        }
        double secs = bench::ms_since(start) / 1000.0;
        std::printf("HTTP control: %d commands in %.2f s = %.0f commands/s\n", kCommands, secs, kCommands / secs);
        bench::print_latencies("HTTP answer latency", latencies);
        const auto cpu = bench::cpu_times(server.pid());
        // CPU seconds become microseconds per command: 0.4 s over 2000 commands is 200 us.
        const double user = (cpu.user - cpu_before.user) * 1e6 / kCommands;
        const double system = (cpu.system - cpu_before.system) * 1e6 / kCommands;
        std::printf("HTTP control: %.1f us of server CPU per command (user %.1f, kernel %.1f)\n", user + system,
                    user, system);
    }
    {
        constexpr int kScreens = 50;
        std::vector<std::unique_ptr<test::WsClient>> screens;
        for (int i = 0; i < kScreens; ++i) {
            screens.push_back(std::make_unique<test::WsClient>());
            screens.back()->connect(server.port(), "/ws?token=screens-pass-badge");
            // Reads the update that follows connecting. Left unread, it would be taken for the
            // answer to the first command and every later read would lag by one.
            screens.back()->read_type("STATE_UPDATE");
        }
        test::WsClient control;
        control.connect(server.port(), "/ws?token=" + kAdmin);
        control.read_type("STATE_UPDATE");
        std::vector<double> latencies;
        // Taken after all sockets are connected, so the handshakes are not charged to the
        // commands.
        const double cpu_before = bench::cpu_seconds(server.pid());
        auto start = bench::Clock::now();
        for (int i = 0; i < kCommands; ++i) {
            json cmd = {{"type", "COMMAND"},
                        {"command", "SHOW"},
                        {"payload", {{"slide", {{"id", i % 2 ? "slide-a" : "slide-b"}, {"title", "T"}, {"text", "x"}}}}}};
            auto t = bench::Clock::now();
            control.send(cmd.dump());
            // Reading the screens one after another still gives the time of the slowest: an update
            // that has already arrived just waits in its socket.
            for (auto& s : screens) s->read_type("STATE_UPDATE");
            latencies.push_back(bench::ms_since(t));
            // The sender receives the update too. It is read after the latency is taken, so it
            // stays out of that figure but not out of the overall rate, and its unread updates do
            // not pile up.
            control.read_type("STATE_UPDATE");
        }
        double secs = bench::ms_since(start) / 1000.0;
        std::printf("WebSocket COMMAND: %d commands in %.2f s = %.0f commands/s\n", kCommands, secs, kCommands / secs);
        bench::print_latencies("until all 50 screens have STATE_UPDATE", latencies);
        std::printf("WebSocket COMMAND: %.1f us of server CPU per command with 50 screens\n",
                    (bench::cpu_seconds(server.pid()) - cpu_before) * 1e6 / kCommands);
    }
    return 0;
}
