#pragma once
// Pieces of the module benchmarks: a generated Bible module of a chosen size, and a poller of
// GET /api/v1/live that measures what the other work costs the live screens.
#include <atomic>
#include <thread>

#include "bench_support.hpp"
#include "support/bible_files.hpp"

namespace orvane::bench {

inline std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// About 200 bytes of SQLite pages per verse, each verse's text random.
inline std::string generated_module(const std::filesystem::path& dir, int verses) {
    std::string sql = "INSERT INTO info VALUES ('description', 'Bench');"
                      "INSERT INTO books VALUES (500, 'Jn', 'John');"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(verses) +
                      ") INSERT INTO verses SELECT 500, i / 100 + 1, i % 100 + 1, "
                      "hex(randomblob(40)) || ' and the word was ' || i || hex(randomblob(40)) FROM n;";
    return read_all(test::write_bible_module(dir, "bench.sqlite", sql));
}

// Polls GET /api/v1/live until told to stop; the latencies in milliseconds.
class LivePoller {
public:
    explicit LivePoller(std::uint16_t port) : thread_([this, port] {
        KeepAliveClient client(port);
        while (!stop_) {
            auto t = Clock::now();
            client.get("/api/v1/live");
            ms_.push_back(ms_since(t));
        }
    }) {}
    std::vector<double> finish() {
        stop_ = true;
        thread_.join();
        return ms_;
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<double> ms_;
    std::thread thread_;
};

}  // namespace orvane::bench
