// Resident memory of a server at rest, what it is made of, and what the first audio file adds.
// ORVANE_BENCH_SERVER runs another build of the server, to set two builds side by side.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_support.hpp"
#include "support/audio_fixtures.hpp"
#include "support/http_client.hpp"

namespace orvane::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Rss by kind of mapping, from /proc/<pid>/smaps, in KiB.
struct Resident {
    long total = 0, binary = 0, libraries = 0, anonymous = 0;
    int library_count = 0;
    std::map<std::string, long> by_name;  // file name, or "[anonymous]", "[heap]", "[stack]" …
};

// Libraries that features open when first used; each is named when it is mapped.
constexpr const char* kOnDemand[] = {"libavformat", "libcurl", "libcrypto", "libsndfile", "libfftw3",
                                     "libmp3lame", "libfreetype", "libasound"};

Resident resident(pid_t pid, const fs::path& binary) {
    Resident r;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string line, name;
    std::map<std::string, bool> libraries;  // by path: one library maps several times
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string field;
            for (int i = 0; i < 4; ++i) words >> field;
            name.clear();
            words >> name;
            if (name.find(".so") != std::string::npos) libraries[name] = true;
            continue;
        }
        if (first != "Rss:") continue;
        long kib = 0;
        words >> kib;
        r.total += kib;
        r.by_name[name.empty() ? "[anonymous]" : fs::path(name).filename().string()] += kib;
        if (name.empty() || name.front() == '[') r.anonymous += kib;
        else if (fs::path(name).filename() == binary.filename()) r.binary += kib;
        else if (name.find(".so") != std::string::npos) r.libraries += kib;
    }
    r.library_count = static_cast<int>(libraries.size());
    return r;
}

int threads(pid_t pid) {
    int n = 0;
    for ([[maybe_unused]] const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) ++n;
    return n;
}

// A "Name:   123 kB" field of a /proc file, in KiB; -1 when absent.
long proc_field(pid_t pid, const char* file, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

void print(const char* label, pid_t pid, const fs::path& binary, bool largest = false) {
    auto r = resident(pid, binary);
    std::printf("%-40s %6.1f MB  (binary %.1f, %d libraries %.1f, anonymous %.1f; %d threads)", label,
                r.total / 1024.0, r.binary / 1024.0, r.library_count, r.libraries / 1024.0, r.anonymous / 1024.0,
                threads(pid));
    for (const char* lib : kOnDemand)
        for (const auto& [name, _] : r.by_name)
            if (name.rfind(lib, 0) == 0) {
                std::printf(" %s", lib + 3);
                break;
            }
    std::printf("\n%-40s VmRSS %.1f MB, Pss %.1f MB, Private_Dirty %.1f MB\n", "", proc_field(pid, "status", "VmRSS") / 1024.0,
                proc_field(pid, "smaps_rollup", "Pss") / 1024.0, proc_field(pid, "smaps_rollup", "Private_Dirty") / 1024.0);
    if (!largest) return;
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto& [name, kib] : r.by_name) sorted.emplace_back(kib, name);
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("%-40s largest:", "");
    for (std::size_t i = 0; i < sorted.size() && i < 12; ++i)
        std::printf(" %s %.2f;", sorted[i].second.c_str(), sorted[i].first / 1024.0);
    std::printf("\n");
}

// The blocking pool gives memory back one second after it falls idle.
void settle() { std::this_thread::sleep_for(2s); }

void run() {
    const auto dir = fs::temp_directory_path() / ("orvane-bench-idle-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "audio");
    test::ServerProcess server(std::map<std::string, std::string>{}, dir);
    if (const char* bin = std::getenv("ORVANE_BENCH_SERVER")) {
        server.use_binary(bin);
        std::printf("server: %s\n", bin);
    }
    if (!server.start()) {
        std::fprintf(stderr, "server did not start:\n%s\n", server.output().c_str());
        return;
    }
    const fs::path binary = fs::read_symlink("/proc/" + std::to_string(server.pid()) + "/exe");
    settle();
    print("idle, empty media folder", server.pid(), binary, true);

    // A track put there and found by a rescan: its header is probed, not yet decoded.
    testing::write_wav(dir / "audio" / "hymn.wav", 8000 * 10);
    test::send_json(server.port(), "PUT", "/api/v1/settings",
                    nlohmann::json{{"audioDirectory", (dir / "audio").string()}}.dump());
    auto tracks = nlohmann::json::parse(test::get(server.port(), "/api/v1/player/tracks").body, nullptr, false);
    settle();
    print("after the rescan probed one track", server.pid(), binary);

    if (tracks.is_array() && !tracks.empty()) {
        nlohmann::json play = {{"action", "play"}, {"trackId", tracks[0].value("id", "")}};
        test::send_json(server.port(), "POST", "/api/v1/player/control", play.dump());
        std::this_thread::sleep_for(1s);
        test::send_json(server.port(), "POST", "/api/v1/player/control", nlohmann::json{{"action", "stop"}}.dump());
        settle();
        print("after the track played and stopped", server.pid(), binary);
    } else {
        std::printf("the rescan listed no track; play skipped\n");
    }
    server.signal(SIGINT);
    server.wait_exit();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orvane::bench

int main() {
    orvane::bench::run();
    return 0;
}
