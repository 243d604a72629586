// Fan-out: live commands sent over HTTP while 1, 50 and then 200 screens are connected; the time
// from each command until every screen has its STATE_UPDATE, the server's CPU time per change,
// the same with one screen that has stopped reading, and resident memory.
//
// The screens are read by several threads, each waiting on its own share of the sockets with
// Asio, so that the reading side is not what the figures measure.
#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "bench_support.hpp"
#include "support/server_process.hpp"
#include "support/ws_client.hpp"

using namespace orvane;
using nlohmann::json;

namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

constexpr int kCommands = 2000;
constexpr int kReaderThreads = 8;
constexpr const char* kScreenTarget = "/ws?token=screens-pass-badge";

// The command a STATE_UPDATE shows: slides are named "fan-<n>".
int command_of(const std::string& text) {
    if (text.find("\"STATE_UPDATE\"") == std::string::npos) return -1;
    auto at = text.find("\"fan-");
    if (at == std::string::npos) return -1;
    return std::atoi(text.c_str() + at + 5);
}

// Waits until every screen has seen the command in progress.
class Arrivals {
public:
    void expect(int command, int screens) {
        std::lock_guard lock(mu_);
        command_ = command;
        remaining_ = screens;
    }
    void arrived(int command) {
        std::lock_guard lock(mu_);
        if (command != command_ || remaining_ <= 0) return;
        if (--remaining_ == 0) {
            done_at_ = bench::Clock::now();
            cv_.notify_all();
        }
    }
    // When the last screen had it, or nothing after the time-out.
    std::optional<bench::Clock::time_point> wait(std::chrono::seconds timeout) {
        std::unique_lock lock(mu_);
        if (!cv_.wait_for(lock, timeout, [&] { return remaining_ == 0; })) return std::nullopt;
        return done_at_;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int command_ = -1;
    int remaining_ = 0;
    bench::Clock::time_point done_at_;
};

struct Screen {
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    explicit Screen(asio::io_context& io) : ws(io) {}
};

// Reader threads, each with its own io_context and its share of the screens.
class ScreenReaders {
public:
    ScreenReaders(std::uint16_t port, Arrivals& arrivals) : port_(port), arrivals_(arrivals) {
        for (int i = 0; i < kReaderThreads; ++i) shards_.push_back(std::make_unique<Shard>());
    }
    ~ScreenReaders() {
        for (auto& s : shards_) {
            s->work.reset();
            s->io.stop();
        }
        for (auto& s : shards_)
            if (s->thread.joinable()) s->thread.join();
    }

    // Connects more screens (before the threads read); each has had its greeting.
    bool add(int count) {
        for (int i = 0; i < count; ++i) {
            auto& shard = *shards_[static_cast<std::size_t>(total_++ % kReaderThreads)];
            auto screen = std::make_unique<Screen>(shard.io);
            beast::error_code ec;
            beast::get_lowest_layer(screen->ws).connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
            if (!ec) screen->ws.handshake("127.0.0.1:" + std::to_string(port_), kScreenTarget, ec);
            while (!ec) {  // up to the STATE_UPDATE greeting
                screen->buffer.clear();
                screen->ws.read(screen->buffer, ec);
                if (!ec && beast::buffers_to_string(screen->buffer.data()).find("\"STATE_UPDATE\"") != std::string::npos)
                    break;
            }
            if (ec) return false;
            shard.pending.push_back(std::move(screen));
        }
        return true;
    }

    // Starts reading the screens added since the last call.
    void start() {
        for (auto& s : shards_) {
            auto* shard = s.get();
            asio::post(shard->io, [this, shard] {
                for (auto& screen : shard->pending) {
                    read_next(*screen);
                    shard->reading.push_back(std::move(screen));
                }
                shard->pending.clear();
            });
            if (!shard->thread.joinable()) shard->thread = std::thread([shard] { shard->io.run(); });
        }
    }
    // Called between rounds from the main thread: the new screens join the threads' io.
    void pause_and_add(int count) {
        for (auto& s : shards_) {
            std::promise<void> parked;
            auto resumed = std::make_shared<std::promise<void>>();
            auto go = resumed->get_future().share();
            asio::post(s->io, [&parked, go] {
                parked.set_value();
                go.wait();
            });
            parked.get_future().wait();
            resumes_.push_back(resumed);
        }
        // Every thread is parked, so the sockets can be set up on this thread.
        add(count);
        for (auto& r : resumes_) r->set_value();
        resumes_.clear();
        start();
    }
    int total() const { return total_; }

private:
    struct Shard {
        asio::io_context io;
        asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
        std::vector<std::unique_ptr<Screen>> pending, reading;
        std::thread thread;
    };
    void read_next(Screen& screen) {
        screen.buffer.clear();
        screen.ws.async_read(screen.buffer, [this, &screen](beast::error_code ec, std::size_t) {
            if (ec) return;
            arrivals_.arrived(command_of(beast::buffers_to_string(screen.buffer.data())));
            read_next(screen);
        });
    }
    std::uint16_t port_;
    Arrivals& arrivals_;
    std::vector<std::unique_ptr<Shard>> shards_;
    std::vector<std::shared_ptr<std::promise<void>>> resumes_;
    int total_ = 0;
};

int next_command = 0;

// The server's CPU time per change in microseconds.
double run_round(bench::BenchServer& server, ScreenReaders& readers, Arrivals& arrivals, const std::string& label) {
    bench::KeepAliveClient http(server.port());
    std::vector<double> latencies;
    const auto cpu_before = bench::cpu_seconds(server.process().pid());
    const auto wall = bench::Clock::now();
    int lost = 0;
    for (int i = 0; i < kCommands; ++i) {
        const int command = next_command++;
        json body = {{"action", "show"},
                     {"slide", {{"id", "fan-" + std::to_string(command)}, {"title", "T"}, {"text", "x"}}}};
        arrivals.expect(command, readers.total());
        auto t = bench::Clock::now();
        http.post_json("/api/v1/control/live", body.dump(), "chief-pass-badge");
        auto done = arrivals.wait(std::chrono::seconds(5));
        if (!done) {
            ++lost;
            continue;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(*done - t).count());
    }
    const double cpu = bench::cpu_seconds(server.process().pid()) - cpu_before;
    const double seconds = std::chrono::duration<double>(bench::Clock::now() - wall).count();
    bench::print_percentiles(label.c_str(), latencies);
    std::printf("%-44s %.1f us of server CPU per change (%.0f%% of one core)%s\n", "", cpu * 1e6 / kCommands,
                100.0 * cpu / seconds, lost ? " -- some screens missed changes" : "");
    return cpu * 1e6 / kCommands;
}
}  // namespace

int main() {
    bench::BenchServer server;
    if (!server.start()) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::printf("resident memory idle: %ld KiB\n", bench::rss_kib(server.process().pid()));

    Arrivals arrivals;
    ScreenReaders readers(server.port(), arrivals);
    if (!readers.add(1)) return 1;
    readers.start();
    const double one = run_round(server, readers, arrivals, "command until 1 screen has it");
    readers.pause_and_add(49);
    run_round(server, readers, arrivals, "command until all 50 screens have it");
    readers.pause_and_add(150);
    std::printf("resident memory with 200 screens: %ld KiB\n", bench::rss_kib(server.process().pid()));
    const double all = run_round(server, readers, arrivals, "command until all 200 screens have it");
    std::printf("%-44s %.1f us of server CPU per change\n", "each screen beyond the first", (all - one) / 199);

    test::WsClient stalled;
    stalled.use_small_receive_buffer();
    stalled.connect(server.port(), kScreenTarget);
    stalled.read_type("STATE_UPDATE");
    run_round(server, readers, arrivals, "the same with one more screen not reading");
    std::printf("resident memory after the rounds: %ld KiB\n", bench::rss_kib(server.process().pid()));
    return 0;
}
