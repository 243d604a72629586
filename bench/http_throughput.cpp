// HTTP throughput of GET /api/v1/live: wrk at -t4 -c64 against the server with a slide on air,
// printing requests/s, p99 and the server's CPU time per request. When nginx is installed, it
// serves a static file of the same bytes from a temporary configuration on a free port in the
// same run, and both ratios are printed: throughput, and CPU per request (nginx's master and
// workers summed). wrk and nginx come from bench/setup.
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <thread>

#include "bench_support.hpp"
#include "support/pulse_daemon.hpp"
#include "support/server_process.hpp"

using namespace orvane;

namespace {
// Both wrk runs use this length, and the heading line printed by main shows it.
constexpr const char* kDuration = "10s";
constexpr const char* kNginx = "/usr/sbin/nginx";

struct WrkFigures {
    double requests_per_second = 0;
    double requests = 0;
    std::string p99;
};

// Goes through the shell with stderr joined to stdout, so that wrk's own complaint is in `out`
// when it fails. Returns nullopt when the pipe cannot be opened or wrk exits with an error; a
// figure missing from the report keeps its default of 0 or an empty string.
std::optional<WrkFigures> run_wrk(std::uint16_t port, const std::string& path) {
    std::string command = "wrk -t4 -c64 -d" + std::string(kDuration) + " --latency http://127.0.0.1:" +
                          std::to_string(port) + path + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buf[4096];
    while (auto n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    // Not only wrk's own errors end here: the shell exits with 127 when it finds no wrk, which is
    // also non-zero.
    if (::pclose(pipe) != 0) {
        std::fprintf(stderr, "wrk failed (is it installed? see bench/setup):\n%s\n", out.c_str());
        return std::nullopt;
    }
    WrkFigures f;
    // The matches point into `out`, so it must stay unchanged until each figure has been copied
    // from them.
    std::smatch m;
    if (std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) f.requests_per_second = std::stod(m[1]);
    // The total count, not the rate, is what main divides the CPU time by.
    if (std::regex_search(out, m, std::regex(R"(([0-9]+) requests in)"))) f.requests = std::stod(m[1]);
    // The line of the latency distribution, not a "+/- Stdev" share that happens to end in 99%.
    if (std::regex_search(out, m, std::regex(R"((?:^|\n)\s*99%\s+(\S+))"))) f.p99 = m[1];
    if (std::regex_search(out, m, std::regex(R"(Non-2xx or 3xx responses:\s+([0-9]+))")))
        std::fprintf(stderr, "warning: %s answers were not 200\n", m[1].str().c_str());
    return f;
}

// Binding to port 0 makes the kernel choose an unused port. The acceptor closes on return, which
// lets nginx bind the same number.
std::uint16_t free_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

// Every process whose parent is `pid`, and `pid` itself.
std::vector<pid_t> with_children(pid_t pid) {
    std::vector<pid_t> out{pid};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        auto name = entry.path().filename().string();
        // Only the all-digit names in /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The command name stands in parentheses and may itself hold spaces or a ')', so the
        // fields are counted from the last one. In "812 (a) b) S 800 ..." the text after it starts
        // at "S 800", giving state S and parent 800.
        auto close = stat.rfind(')');
        // A process that ended since the directory was listed leaves an empty string here and is
        // skipped.
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        long ppid = 0;
        fields >> state >> ppid;
        if (ppid == pid) out.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return out;
}

// Meaningful as a difference only when the same list is summed before and after a run.
double cpu_of(const std::vector<pid_t>& pids) {
    double sum = 0;
    for (auto p : pids) sum += bench::cpu_seconds(p);
    return sum;
}

void print(const char* who, const WrkFigures& f, double cpu_us) {
    std::printf("%-8s %10.0f requests/s  p99 %-9s %7.1f us CPU per request\n", who, f.requests_per_second,
                f.p99.c_str(), cpu_us);
}

// nginx on a free port serving `body` as a static JSON file; stopped when the object goes.
class StaticNginx {
public:
    explicit StaticNginx(const std::string& body) {
        const auto& dir = tmp_.path();
        { std::ofstream(dir / "live.json", std::ios::binary) << body; }
        // The port must be known before the configuration is written, since the listen line
        // contains it.
        port_ = free_port();
        std::ofstream conf(dir / "nginx.conf");
        // "daemon off" keeps the spawned process as nginx's master, so `pid_` is the one to
        // signal, wait for and look up children of. The pid file, error log and temporary paths
        // all lie in the object's own directory, apart from any installed nginx service.
        conf << "daemon off;\nworker_processes auto;\npid " << (dir / "nginx.pid").string() << ";\nerror_log "
             << (dir / "error.log").string() << ";\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n"
             << "  client_body_temp_path " << dir.string() << "/body;\n  proxy_temp_path " << dir.string()
             << "/proxy;\n  fastcgi_temp_path " << dir.string() << "/fastcgi;\n  uwsgi_temp_path " << dir.string()
             << "/uwsgi;\n  scgi_temp_path " << dir.string() << "/scgi;\n  server {\n    listen 127.0.0.1:" << port_
             << ";\n    location = /live.json { root " << dir.string()
             << "; default_type application/json; }\n  }\n}\n";
        // Flushes the configuration to disk before nginx is started to read it.
        conf.close();
        pid_ = test::spawn_quiet({kNginx, "-e", (dir / "error.log").string(), "-p", dir.string(), "-c",
                                  (dir / "nginx.conf").string()});
        // Tries up to 100 times with 50 ms between, so about 5 s of waiting. Only a 200 for the
        // file returns early; an exception from the probe counts as not ready yet. Running out of
        // tries stops nginx, and running() is then false.
        for (int i = 0; i < 100 && pid_ > 0; ++i) {
            try {
                bench::KeepAliveClient probe(port_);
                if (probe.get("/live.json").first == 200) return;
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::fprintf(stderr, "nginx did not start; see %s\n", (dir / "error.log").c_str());
        stop();
    }
    ~StaticNginx() { stop(); }
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    std::uint16_t port() const { return port_; }

private:
    // SIGQUIT asks nginx for a graceful shutdown. Resetting `pid_` makes a second call do nothing,
    // as when the destructor follows a failed start.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGQUIT);
        test::wait_child(pid_);
        pid_ = -1;
    }
    // Members are destroyed after the destructor's body, so the directory outlives the nginx
    // process that uses it.
    test::TempDir tmp_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};
}  // namespace

int main() {
    bench::BenchServer server;
    if (!server.start()) return 1;
    const pid_t pid = server.process().pid();
    std::string body;
    {
        bench::KeepAliveClient http(server.port());
        // Puts the slide on air first, so that the GET below returns it and its answer can become
        // nginx's file.
        nlohmann::json show = {{"action", "show"},
                               {"slide", {{"id", "bench-slide"}, {"title", "Гимн"}, {"text", "Слава в вышних Богу"}}}};
        http.post_json("/api/v1/control/live", show.dump(), "chief-pass-badge");
        auto [status, text] = http.get("/api/v1/live");
        if (status != 200) {
            std::fprintf(stderr, "GET /api/v1/live answered %u\n", status);
            return 1;
        }
        body = std::move(text);
    }
    std::printf("GET /api/v1/live, %zu bytes, wrk -t4 -c64 -d%s, %u cores\n", body.size(), kDuration,
                std::thread::hardware_concurrency());

    // Sampled after start-up and the show command, so neither is charged to the requests.
    const double before = bench::cpu_seconds(pid);
    auto ours = run_wrk(server.port(), "/api/v1/live");
    if (!ours) return 1;
    // Seconds to microseconds, shared over the requests: 2.5 s of CPU over 500000 requests is 5 us
    // each. The lower bound of 1 avoids a division by zero when wrk reported no count.
    const double ours_us = (bench::cpu_seconds(pid) - before) * 1e6 / std::max(1.0, ours->requests);
    print("orvane", *ours, ours_us);

    // A missing nginx is a normal end with status 0, as our own figures are already printed; an
    // nginx that fails to start returns 1.
    if (::access(kNginx, X_OK) != 0) {
        std::printf("nginx is not installed (bench/setup installs it): no comparison\n");
        return 0;
    }
    StaticNginx nginx(body);
    if (!nginx.running()) return 1;
    // Taken once the constructor's probe has been answered, so the master has already forked
    // workers. The same list serves both samples.
    const auto nginx_pids = with_children(nginx.pid());
    const double nginx_before = cpu_of(nginx_pids);
    auto theirs = run_wrk(nginx.port(), "/live.json");
    if (!theirs) return 1;
    const double nginx_us = (cpu_of(nginx_pids) - nginx_before) * 1e6 / std::max(1.0, theirs->requests);
    print("nginx", *theirs, nginx_us);
    // Above 1 is better for the first ratio, below 1 for the second: 5 us against nginx's 4 us
    // prints 1.25x.
    std::printf("throughput: %.2fx nginx;  CPU per request: %.2fx nginx\n",
                ours->requests_per_second / std::max(1.0, theirs->requests_per_second),
                ours_us / std::max(1e-9, nginx_us));
    return 0;
}
