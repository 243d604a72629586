#pragma once
// Shared pieces of the benchmarks: a keep-alive HTTP client, percentiles, resident memory.
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

#include "support/form_body.hpp"
#include "support/server_process.hpp"

namespace orvane::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

inline void print_latencies(const char* label, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))]; };
    std::printf("%-44s n=%zu  p50=%.3f ms  p99=%.3f ms  max=%.3f ms\n", label, ms.size(), at(0.50), at(0.99),
                ms.back());
}

// p50, p95 and p99 of the sample.
inline void print_percentiles(const char* label, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))]; };
    std::printf("%-44s n=%zu  p50=%.3f ms  p95=%.3f ms  p99=%.3f ms\n", label, ms.size(), at(0.50), at(0.95),
                at(0.99));
}

// A line of /proc/<pid>/status in KiB: "VmRSS" now, "VmHWM" the peak so far.
inline long status_kib(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

inline long rss_kib(pid_t pid) { return status_kib(pid, "VmRSS"); }

// One multipart form posted on a fresh connection; the whole answer.
inline boost::beast::http::response<boost::beast::http::string_body> post_form(std::uint16_t port,
                                                                              const std::string& target,
                                                                              const std::string& body) {
    namespace http = boost::beast::http;
    boost::asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    http::request<http::string_body> req{http::verb::post, target, 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, test::kFormContentType);
    req.body() = body;
    req.prepare_payload();
    http::write(stream, req);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    return res;
}

// The peak resident size of one phase: the kernel's high-water mark, reset before it starts.
class PeakMemory {
public:
    explicit PeakMemory(pid_t pid) : pid_(pid) {
        std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
        start_ = status_kib(pid, "VmRSS");
    }
    // The rise of the peak since the start, in MiB.
    double growth_mib() const { return (status_kib(pid_, "VmHWM") - start_) / 1024.0; }
    long start_kib() const { return start_; }

private:
    pid_t pid_;
    long start_;
};

// User and system CPU time, in seconds, the process has used so far, all its threads together,
// from /proc/<pid>/stat; 0 when it is gone.
struct CpuTimes {
    double user = 0, system = 0;
};
inline CpuTimes cpu_times(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(stat.substr(close + 2));  // from field 3, the state
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    const auto tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return {static_cast<double>(utime) / tick, static_cast<double>(stime) / tick};
}
inline double cpu_seconds(pid_t pid) {
    auto t = cpu_times(pid);
    return t.user + t.system;
}

// One connection kept open for many requests.
class KeepAliveClient {
public:
    explicit KeepAliveClient(std::uint16_t port) : stream_(io_) {
        stream_.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
        stream_.socket().set_option(boost::asio::ip::tcp::no_delay(true));
    }
    unsigned post_json(const std::string& target, const std::string& body, const std::string& token) {
        namespace http = boost::beast::http;
        http::request<http::string_body> req{http::verb::post, target, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::content_type, "application/json");
        req.set(http::field::authorization, "Bearer " + token);
        req.body() = body;
        req.prepare_payload();
        http::write(stream_, req);
        http::response<http::string_body> res;
        http::read(stream_, buffer_, res);
        return res.result_int();
    }

    // Any method with a body of the given type; the status.
    unsigned send(boost::beast::http::verb method, const std::string& target, const std::string& content_type,
                  const std::string& body) {
        namespace http = boost::beast::http;
        http::request<http::string_body> req{method, target, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::content_type, content_type);
        req.body() = body;
        req.prepare_payload();
        http::write(stream_, req);
        http::response_parser<http::string_body> parser;
        parser.body_limit(boost::none);
        http::read(stream_, buffer_, parser);
        return parser.get().result_int();
    }

    // The status and the body.
    std::pair<unsigned, std::string> get(const std::string& target) {
        namespace http = boost::beast::http;
        http::request<http::empty_body> req{http::verb::get, target, 11};
        req.set(http::field::host, "127.0.0.1");
        http::write(stream_, req);
        http::response_parser<http::string_body> parser;
        parser.body_limit(boost::none);  // whole collections run to tens of megabytes
        http::read(stream_, buffer_, parser);
        auto res = parser.release();
        return {res.result_int(), std::move(res.body())};
    }

private:
    boost::asio::io_context io_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
};

// The server with the test fixtures, its data on disk rather than in memory: every command
// syncs "live_state.json", and that cost belongs in the figures.
class BenchServer {
public:
    BenchServer()
        : dir_(std::filesystem::temp_directory_path() / ("orvane-bench-" + std::to_string(::getpid()))),
          server_(std::map<std::string, std::string>{{"ORVANE_TEST_ENDPOINTS", "1"}, {"ORVANE_DATA_DIR", dir_.string()}}) {
        // Another build of the server, to set figures side by side.
        if (const char* bin = std::getenv("ORVANE_BENCH_SERVER")) server_.use_binary(bin);
    }
    ~BenchServer() {
        server_.signal(SIGINT);
        server_.wait_exit();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool start() {
        if (server_.start()) return true;
        std::fprintf(stderr, "server did not start:\n%s\n", server_.output().c_str());
        return false;
    }
    test::ServerProcess& process() { return server_; }
    std::uint16_t port() const { return server_.port(); }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    test::ServerProcess server_;
};

}  // namespace orvane::bench
