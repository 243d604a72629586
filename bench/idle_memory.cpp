// Resident memory of a server at rest, what it is made of, and what the first audio file adds.
// ORVANE_BENCH_SERVER runs another build of the server, to set two builds side by side.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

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
    bool ffmpeg = false, curl = false, openssl = false;
};

Resident resident(pid_t pid, const fs::path& binary) {
    Resident r;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string line, name;
    std::map<std::string, bool> libraries;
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
        if (name.empty() || name.front() == '[') r.anonymous += kib;
        else if (fs::path(name).filename() == binary.filename()) r.binary += kib;
        else if (name.find(".so") != std::string::npos) r.libraries += kib;
    }
    for (const auto& [lib, _] : libraries) {
        ++r.library_count;
        r.ffmpeg |= lib.find("libavformat") != std::string::npos;
        r.curl |= lib.find("libcurl") != std::string::npos;
        r.openssl |= lib.find("libcrypto") != std::string::npos;
    }
    return r;
}

int threads(pid_t pid) {
    int n = 0;
    for ([[maybe_unused]] const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) ++n;
    return n;
}

void print(const char* label, pid_t pid, const fs::path& binary) {
    auto r = resident(pid, binary);
    std::printf("%-40s %6.1f MB  (binary %.1f, %d libraries %.1f, anonymous %.1f; %d threads)%s%s%s\n", label,
                r.total / 1024.0, r.binary / 1024.0, r.library_count, r.libraries / 1024.0, r.anonymous / 1024.0,
                threads(pid), r.ffmpeg ? " FFmpeg" : "", r.curl ? " libcurl" : "", r.openssl ? " OpenSSL" : "");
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
    print("idle, empty media folder", server.pid(), binary);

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
