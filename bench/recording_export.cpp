// The recordings export and downloads from disk: three takes of 60 minutes each (48 kHz 16-bit
// stereo, about 691 MB each, about 2.1 GB of scratch disk) read over loopback to the end as the
// ZIP export, as one take's download and as its stream in 8 MiB ranges, each with wall time,
// MB/s and the server's peak resident memory above idle (VmHWM). The limit to compare with is
// one plain read of the three files with CRC-32. Goal: the export within 1.5 × that read and
// under 32 MiB above idle (an export built in memory needs about 4.2 GB).
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "infrastructure/archive/zip_writer.hpp"
#include "support/e2e_calls.hpp"
#include "support/raw_socket.hpp"
#include "support/sine_wav.hpp"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;
constexpr std::uint64_t kTakeFrames = 60ULL * 60 * kRate;
constexpr int kTakes = 3;
constexpr std::uint64_t kRange = 8ULL << 20;

// GET on a fresh connection, the answer read to its end and dropped; the bytes received.
std::uint64_t fetch(std::uint16_t port, const std::string& target, const std::string& extra = "") {
    test::RawSocket socket(port);
    if (!socket.connected() ||
        !socket.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n"))
        return 0;
    return socket.drain_until_closed();
}

void report(const char* label, bench::Clock::time_point start, std::uint64_t bytes, long hwm_above_idle_kib) {
    const double ms = bench::ms_since(start);
    std::printf("%-34s %8.0f ms  %8.1f MB/s  %10llu bytes  VmHWM above idle %6.1f MiB\n", label, ms,
                bytes / 1e6 / (ms / 1000.0), static_cast<unsigned long long>(bytes), hwm_above_idle_kib / 1024.0);
}

}  // namespace

int main() {
    const auto dir = fs::temp_directory_path() / ("orvane-bench-export-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const auto recordings = dir / "recordings";
    nlohmann::json takes = nlohmann::json::array();
    std::printf("writing %d takes of 60 minutes into %s ...\n", kTakes, recordings.c_str());
    for (int i = 0; i < kTakes; ++i) {
        const std::string name = "2026-12-27-take-" + std::to_string(i + 1) + ".wav";
        if (!test::write_sine_wav(recordings / name, kTakeFrames, kRate, 2, SF_FORMAT_PCM_16, 0.3, 220.0 * (i + 1))) {
            std::fprintf(stderr, "could not write %s\n", name.c_str());
            return 1;
        }
        takes.push_back({{"id", "rec-" + std::to_string(i + 1)}, {"serviceDate", "2026-12-27"},
                         {"name", "take " + std::to_string(i + 1)}, {"fullName", name}, {"duration", 3600.0},
                         {"inPoint", 0.0}, {"outPoint", 3600.0}, {"isTrimmed", false}, {"peaks", {0.3}}});
    }
    test::write_file(dir / "recordings.json", takes.dump());

    // The limit: one plain read of the three files with CRC-32.
    {
        std::vector<char> buf(1 << 20);
        std::uint64_t total = 0;
        std::uint32_t crc = 0;
        auto start = bench::Clock::now();
        for (const auto& t : takes) {
            int fd = ::open((recordings / t["fullName"].get<std::string>()).c_str(), O_RDONLY);
            for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) {
                crc = infra::archive::crc32_update(crc, buf.data(), static_cast<std::size_t>(n));
                total += static_cast<std::uint64_t>(n);
            }
            ::close(fd);
        }
        report("plain read + CRC-32 (the limit)", start, total, 0);
        std::printf("  (crc %08x)\n", crc);
    }

    test::ServerProcess server(test::Env{{"ALSA_CONFIG_PATH", "/dev/null"}}, dir);
    if (!server.start()) {
        std::fprintf(stderr, "server did not start:\n%s\n", server.output().c_str());
        return 1;
    }
    fetch(server.port(), "/api/v1/recording/tracks");
    const long idle = bench::status_kib(server.pid(), "VmHWM");
    std::printf("server idle VmHWM %.1f MiB\n", idle / 1024.0);

    auto start = bench::Clock::now();
    auto bytes = fetch(server.port(), "/api/v1/recording/download-all");
    report("GET download-all (3 takes)", start, bytes, bench::status_kib(server.pid(), "VmHWM") - idle);

    start = bench::Clock::now();
    bytes = fetch(server.port(), "/api/v1/recording/tracks/rec-1/download");
    report("GET one take's download", start, bytes, bench::status_kib(server.pid(), "VmHWM") - idle);

    const auto size = fs::file_size(recordings / takes[0]["fullName"].get<std::string>());
    start = bench::Clock::now();
    bytes = 0;
    for (std::uint64_t at = 0; at < size; at += kRange)
        bytes += fetch(server.port(), "/api/v1/recording/tracks/rec-1/stream",
                       "Range: bytes=" + std::to_string(at) + "-" + std::to_string(at + kRange - 1) + "\r\n");
    report("GET one take's stream, 8 MiB ranges", start, bytes, bench::status_kib(server.pid(), "VmHWM") - idle);

    server.signal(SIGINT);
    server.wait_exit();
    fs::remove_all(dir);
    return 0;
}
