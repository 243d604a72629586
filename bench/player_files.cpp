// The player's files: start-up to the first answer of GET /api/v1/player/tracks with 1,000
// tracks in the media folder (half WAV, half tagged MP3) and with none, the probe cost per
// file, and 16 clients streaming one large file whole and in 1 MiB ranges, with the server's
// resident memory sampled throughout (goal: under 40 MB, not growing with the file size).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bench_support.hpp"
#include "infrastructure/audio/catalog.hpp"
#include "infrastructure/audio/ffmpeg_library.hpp"
#include "support/audio_fixtures.hpp"
#include "support/http_client.hpp"

using namespace orvane;
namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;

namespace {

constexpr int kTracks = 1000;
constexpr int kClients = 16;
// 1,048,576 bytes per range request, so a 256 MiB file takes each client 256 requests on one
// connection.
constexpr std::uint64_t kRange = 1u << 20;

fs::path fresh_dir(const std::string& name) {
    // The name is the same for each call with the same argument, and the streaming part runs twice
    // with "stream". Clearing the directory first keeps files of an earlier run out of the
    // figures.
    auto dir = fs::temp_directory_path() / ("orvane-bench-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "audio");
    return dir;
}

// Half WAV (10 s of 8 kHz silence), half copies of one tagged MP3.
void fill_tracks(const fs::path& media) {
    // Made beside the media folder, not in it, so that the source of the copies is not counted as
    // a track.
    const auto mp3 = media.parent_path() / "tone.mp3";
    if (!testing::write_tagged_mp3(mp3, 10.0, "Benchmark hymn", "Bench choir")) std::fprintf(stderr, "ffmpeg failed\n");
    for (int i = 0; i < kTracks; ++i) {
        auto name = "track-" + std::to_string(i);
        // Odd numbers become MP3 and even ones WAV, 500 of each. 80,000 samples at 8 kHz last 10
        // s, the same as the MP3.
        if (i % 2) fs::copy_file(mp3, media / (name + ".mp3"));
        else testing::write_wav(media / (name + ".wav"), 80000);
    }
    fs::remove(mp3);
}

// A field of /proc/<pid>/status in KiB.
long status_kib(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // rfind with position 0 matches only at the start of the line. The field is passed with its
    // colon, and stol skips the blanks and stops at the unit: "RssAnon:   5120 kB" gives 5120.
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    // No such process or no such field. The sampler's maxima start at 0, so a -1 never replaces
    // one.
    return -1;
}

// Samples the resident size (all of it, and its anonymous part: the heap and stacks, without
// the pages of shared libraries) every 20 ms and keeps the largest of each.
class RssSampler {
public:
    // thread_ is the last member and so is constructed last; the flag and the maxima must exist
    // before the lambda touches them. Keep that order when adding members.
    explicit RssSampler(pid_t pid) : pid_(pid), thread_([this] {
        while (!stop_) {
            // Only this thread writes the maxima, so loading and storing in two steps loses no
            // update.
            peak_ = std::max(peak_.load(), bench::rss_kib(pid_));
            anon_ = std::max(anon_.load(), status_kib(pid_, "RssAnon:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }) {}
    // Destroying a thread that is still joinable would terminate the program, so the destructor
    // finishes too. After an explicit finish() the joinable check makes the second call harmless.
    ~RssSampler() { finish(); }
    void finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long peak() const { return peak_; }
    long anon() const { return anon_; }

private:
    pid_t pid_;
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::atomic<long> anon_{0};
    std::thread thread_;
};

void startup_figure(const char* label, bool with_tracks) {
    auto dir = fresh_dir(with_tracks ? "tracks" : "empty");
    if (with_tracks) fill_tracks(dir / "audio");
    test::ServerProcess server(std::map<std::string, std::string>{}, dir);
    // Started once the tracks are on the disk, so the figure covers the server's launch and the
    // first reply but not the making of the files.
    auto t = bench::Clock::now();
    if (!server.start(std::chrono::seconds(120))) {
        std::fprintf(stderr, "server did not start:\n%s\n", server.output().c_str());
        return;
    }
    auto reply = test::get(server.port(), "/api/v1/player/tracks");
    // Taken before the reply is parsed, which keeps this program's JSON work out of the figure.
    const double ms = bench::ms_since(t);
    const auto listed = nlohmann::json::parse(reply.body, nullptr, false).size();
    std::printf("%-44s %8.1f ms  (%zu tracks listed)\n", label, ms, listed);
    server.signal(SIGINT);
    server.wait_exit();
    fs::remove_all(dir);
}

void probe_figure() {
    auto dir = fresh_dir("probe");
    fill_tracks(dir / "audio");
    infra::audio::FfmpegLibrary ffmpeg;
    for (const char* ext : {".wav", ".mp3"}) {
        // The paths are gathered before the clock starts, so walking the folder is not counted as
        // probing.
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir / "audio"))
            if (e.path().extension() == ext) files.push_back(e.path());
        auto t = bench::Clock::now();
        double total = 0;
        for (const auto& f : files) total += infra::audio::probe_file(ffmpeg, f).duration;
        // Milliseconds to microseconds, then the mean: 250 ms over 500 files is 500 µs each.
        const double us = bench::ms_since(t) * 1000.0 / files.size();
        std::printf("probe per %s file                            %8.1f us  (%zu files, %.0f s of audio)\n", ext, us,
                    files.size(), total);
    }
    auto t = bench::Clock::now();
    // Runs over both formats inside this process, after the probes above have already read the
    // same files.
    auto tracks = infra::audio::scan_tracks(ffmpeg, dir / "audio");
    std::printf("scan of %zu tracks in process                   %8.1f ms\n", tracks.size(), bench::ms_since(t));
    fs::remove_all(dir);
}

// One keep-alive connection fetching [from, to) of the file, either whole or in ranges; the
// bytes received.
std::uint64_t stream(std::uint16_t port, std::uint64_t size, bool ranged) {
    asio::io_context io;
    beast::tcp_stream s(io);
    s.connect({asio::ip::make_address("127.0.0.1"), port});
    // Shared by all requests of the connection, because a read may take in bytes beyond the
    // current response and the next parse needs them.
    beast::flat_buffer buffer;
    std::vector<char> piece(64 * 1024);
    std::uint64_t total = 0;
    auto fetch = [&](const std::string& range) {
        bhttp::request<bhttp::empty_body> req{bhttp::verb::get, "/api/v1/player/fs/stream?path=big.mp3", 11};
        req.set(bhttp::field::host, "127.0.0.1");
        if (!range.empty()) req.set(bhttp::field::range, range);
        bhttp::write(s, req);
        bhttp::response_parser<bhttp::buffer_body> parser;
        // Beast's parser limits the body size by default, and the large files here would exceed
        // it.
        parser.body_limit(boost::none);
        bhttp::read_header(s, buffer, parser);
        while (!parser.is_done()) {
            // Each pass offers the whole piece again, overwriting the bytes before it, so memory
            // here stays at 64 KiB for a file of any size. After the read, size holds the room
            // left: 1,536 left of 65,536 means 64,000 bytes arrived.
            parser.get().body().data = piece.data();
            parser.get().body().size = piece.size();
            beast::error_code ec;
            bhttp::read(s, buffer, parser, ec);
            // need_buffer only says that the piece is full, so the loop goes on with a fresh one.
            // Another error ends this fetch.
            if (ec && ec != bhttp::error::need_buffer) return false;
            total += piece.size() - parser.get().body().size;
        }
        return true;
    };
    if (!ranged) {
        fetch("");
        return total;
    }
    // Both ends of an HTTP range are inclusive, hence the -1: the first is 0-1048575 and the next
    // begins at 1048576. The min cuts the last one at the end of the file.
    for (std::uint64_t at = 0; at < size; at += kRange)
        if (!fetch("bytes=" + std::to_string(at) + "-" + std::to_string(std::min(size, at + kRange) - 1))) break;
    return total;
}

void streaming_figures(std::uint64_t size) {
    auto dir = fresh_dir("stream");
    {
        // Sparse: the figures are the server's, not the disk's.
        int fd = ::open((dir / "audio" / "big.mp3").c_str(), O_WRONLY | O_CREAT, 0644);
        // ftruncate sets the length without writing data, and the hole reads as zeros.
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) std::fprintf(stderr, "cannot make the file\n");
        ::close(fd);
    }
    test::ServerProcess server(std::map<std::string, std::string>{}, dir);
    if (!server.start()) return;
    // The baseline, read before a client connects, to compare with the peaks below.
    const long idle = bench::rss_kib(server.pid()), idle_anon = status_kib(server.pid(), "RssAnon:");
    std::printf("server at rest: resident %.1f MB, of which anonymous %.1f MB\n", idle / 1024.0, idle_anon / 1024.0);
    for (bool ranged : {false, true}) {
        // A new sampler for each pass keeps the peaks apart, though the second pass starts with
        // whatever memory the same server kept from the first.
        RssSampler sampler(server.pid());
        std::atomic<std::uint64_t> bytes{0};
        auto t = bench::Clock::now();
        std::vector<std::thread> clients;
        // The threads hold references to locals of this iteration, so they have to be joined
        // before it ends.
        for (int i = 0; i < kClients; ++i) clients.emplace_back([&] { bytes += stream(server.port(), size, ranged); });
        for (auto& c : clients) c.join();
        const double seconds = bench::ms_since(t) / 1000.0;
        sampler.finish();
        // The rate is in decimal megabytes while the file size is in MiB: 16 clients with 256 MiB
        // each receive 4,295 MB, which in 2 s is 2,147 MB/s.
        std::printf("%d clients, %4.0f MiB file %-15s %6.0f MB/s  peak resident %5.1f MB, anonymous %5.1f MB\n",
                    kClients, size / 1048576.0, ranged ? "in 1 MiB ranges" : "whole", bytes / 1e6 / seconds,
                    sampler.peak() / 1024.0, sampler.anon() / 1024.0);
    }
    server.signal(SIGINT);
    server.wait_exit();
    fs::remove_all(dir);
}

}  // namespace

int main() {
    startup_figure("start-up to the track list, no tracks", false);
    startup_figure("start-up to the track list, 1,000 tracks", true);
    probe_figure();
    // The same load at two sizes, one four times the other, shows whether memory follows the file
    // size.
    streaming_figures(256u << 20);
    streaming_figures(1u << 30);
    return 0;
}
