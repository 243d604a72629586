// Bursts of hostile input against the built server, with its memory and CPU:
//   1. 40 concurrent 2 MiB bodies on the public pairing route (nested arrays, then a flat array);
//   2. 10 display sockets each sending a 16 MiB message (nested, then flat);
//   3. the server under `prlimit --nofile=256` with 400 connections holding half-sent headers:
//      its CPU over 2 s, and how long a new GET /api/v1/info takes.
// Figures only; arguments pick scenarios by name. ORVANE_BENCH_SERVER runs another build of the server (to compare before and
// after); ORVANE_BENCH_LD_PRELOAD passes LD_PRELOAD to it and ORVANE_BENCH_MALLOC a list of
// glibc malloc variables (to compare allocators and their settings).
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string_view>
#include <future>
#include <thread>

#include "bench_support.hpp"
#include "support/http_client.hpp"
#include "support/raw_socket.hpp"
#include "support/ws_client.hpp"

using namespace orvane;

namespace {

constexpr int kBodies = 40;
constexpr std::size_t kBodyBytes = 2u << 20;
constexpr int kSockets = 10;
constexpr std::size_t kMessageBytes = (16u << 20) - 64;  // just under the frame limit
constexpr unsigned kLowFileLimit = 256;
constexpr int kHalfSent = 400;

std::string nested(std::size_t bytes) { return std::string(bytes / 2, '[') + std::string(bytes / 2, ']'); }
std::string flat(std::size_t bytes) {
    std::string s = "[0";
    s.reserve(bytes);
    while (s.size() + 3 <= bytes) s += ",0";
    return s + "]";
}

using bench::status_kib;

using bench::cpu_seconds;

std::map<std::string, std::string> server_env() {
    std::map<std::string, std::string> env{{"ORVANE_TEST_ENDPOINTS", "1"}};
    if (const char* p = std::getenv("ORVANE_BENCH_LD_PRELOAD")) env["LD_PRELOAD"] = p;
    // glibc's own settings, as "MALLOC_ARENA_MAX=2,MALLOC_MMAP_THRESHOLD_=1048576".
    if (const char* list = std::getenv("ORVANE_BENCH_MALLOC")) {
        std::istringstream items(list);
        std::string item;
        while (std::getline(items, item, ','))
            if (auto eq = item.find('='); eq != std::string::npos) env[item.substr(0, eq)] = item.substr(eq + 1);
    }
    return env;
}

std::unique_ptr<test::ServerProcess> start_server(unsigned file_limit = 0) {
    auto server = std::make_unique<test::ServerProcess>(server_env());
    if (const char* bin = std::getenv("ORVANE_BENCH_SERVER")) server->use_binary(bin);
    if (file_limit) server->limit_open_files(file_limit, file_limit);
    if (!server->start()) {
        std::fprintf(stderr, "server did not start:\n%s\n", server->output().c_str());
        return nullptr;
    }
    return server;
}

bool alive(test::ServerProcess& server) {
    return server.running() && test::get(server.port(), "/api/v1/info").status == 200;
}

// Runs the burst, then prints the peak and the resident memory over the next five seconds.
void measure(const char* label, test::ServerProcess& server, const std::function<std::string()>& burst) {
    std::ofstream("/proc/" + std::to_string(server.pid()) + "/clear_refs") << "5";  // resets the peak
    auto before = status_kib(server.pid(), "VmRSS");
    auto outcome = burst();
    long peak = status_kib(server.pid(), "VmHWM");
    std::printf("%-40s idle %6.1f MB, peak %7.1f MB;", label, before / 1024.0, peak / 1024.0);
    for (int s = 1; s <= 5; ++s) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::printf(" +%ds %6.1f", s, status_kib(server.pid(), "VmRSS") / 1024.0);
    }
    std::printf(" MB; %s; %s\n", outcome.c_str(), alive(server) ? "alive" : "DEAD");
    std::fflush(stdout);
}

std::string pairing_burst(test::ServerProcess& server, const std::string& body) {
    std::vector<std::future<unsigned>> replies;
    for (int i = 0; i < kBodies; ++i)
        replies.push_back(std::async(std::launch::async, [&] {
            return test::send_json(server.port(), "POST", "/api/v1/pairing/verify", body).status;
        }));
    std::map<unsigned, int> statuses;
    for (auto& r : replies) ++statuses[r.get()];
    std::string out = "answers";
    for (auto [status, n] : statuses) out += " " + std::to_string(n) + "x" + std::to_string(status);
    return out;
}

std::string socket_burst(test::ServerProcess& server, const std::string& message) {
    std::vector<std::unique_ptr<test::WsClient>> screens;
    for (int i = 0; i < kSockets; ++i) {
        screens.push_back(std::make_unique<test::WsClient>());
        screens.back()->connect(server.port(), "/ws?token=screens-pass-badge");
        screens.back()->read_type("STATE_UPDATE");
    }
    std::vector<std::thread> senders;
    for (auto& s : screens) senders.emplace_back([&s, &message] { s->send(message); });
    for (auto& t : senders) t.join();
    // Frames are handled in order: the refusal of "{}" means the big one is done.
    int done = 0;
    for (auto& s : screens) {
        s->send("{}");
        if (s->read_type("ERROR", std::chrono::seconds(60))) ++done;
    }
    return std::to_string(done) + "/" + std::to_string(kSockets) + " sockets answered after it";
}

void descriptors() {
    auto server = start_server(kLowFileLimit);
    if (!server) return;
    std::vector<std::unique_ptr<test::RawSocket>> holders;
    for (int i = 0; i < kHalfSent; ++i) {
        holders.push_back(std::make_unique<test::RawSocket>(server->port()));
        holders.back()->send("GET /api/v1/info HTTP/1.1\r\nHost: hall\r\n");
    }
    auto cpu0 = cpu_seconds(server->pid());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    auto cpu = (cpu_seconds(server->pid()) - cpu0) / 2.0 * 100.0;

    auto t = bench::Clock::now();
    test::RawSocket probe(server->port());
    probe.send("GET /api/v1/info HTTP/1.1\r\nHost: hall\r\nConnection: close\r\n\r\n");
    auto reply = probe.read_until_closed(std::chrono::seconds(30));
    auto ms = bench::ms_since(t);
    std::printf("%-40s CPU %.1f %% of one core over 2 s; new GET /api/v1/info: %s after %.0f ms\n",
                "nofile=256, 400 half-sent headers", cpu,
                reply.rfind("HTTP/1.1 200", 0) == 0 ? "200" : "no answer", ms);
}

}  // namespace

int main(int argc, char** argv) {
    // Scenarios by name ("pairing", "sockets", "descriptors"); all when none is given.
    auto wanted = [&](std::string_view name) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (name == argv[i]) return true;
        return false;
    };
    if (const char* bin = std::getenv("ORVANE_BENCH_SERVER")) std::printf("server: %s\n", bin);
    for (const char* v : {"ORVANE_BENCH_LD_PRELOAD", "ORVANE_BENCH_MALLOC"})
        if (const char* s = std::getenv(v)) std::printf("%s=%s\n", v, s);

    struct Burst {
        const char* scenario;
        const char* label;
        std::string input;
        std::string (*send)(test::ServerProcess&, const std::string&);
    };
    const Burst bursts[] = {
        {"pairing", "40 x 2 MiB nested, pairing", nested(kBodyBytes), pairing_burst},
        {"pairing", "40 x 2 MiB flat, pairing", flat(kBodyBytes), pairing_burst},
        {"sockets", "10 x 16 MiB nested, display sockets", nested(kMessageBytes), socket_burst},
        {"sockets", "10 x 16 MiB flat, display sockets", flat(kMessageBytes), socket_burst},
    };
    for (const auto& b : bursts) {
        if (!wanted(b.scenario)) continue;
        auto server = start_server();
        if (!server) return 1;
        measure(b.label, *server, [&] { return b.send(*server, b.input); });
    }
    if (wanted("descriptors")) descriptors();
    return 0;
}
