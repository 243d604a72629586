// Background files: one 256 MiB video uploaded, then fetched by five screens at once. Prints
// the time to the 201, the fetch throughput, and how far the server's resident memory rose in
// each phase (goals: the upload at most 1.2 times the file, the fetch under 64 MiB).
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstring>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fstream>
#include <thread>

#include "bench_support.hpp"
#include "support/form_body.hpp"

using namespace orvane;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;

namespace {

// The shift makes 268,435,456 bytes, which still fits a 32-bit unsigned int.
constexpr std::size_t kVideoBytes = 256u << 20;
constexpr int kScreens = 5;

using bench::PeakMemory;

// Reads the whole body in small pieces and keeps only their count.
std::size_t fetch(std::uint16_t port, const std::string& target) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect({asio::ip::make_address("127.0.0.1"), port});
    bhttp::request<bhttp::empty_body> req{bhttp::verb::get, target, 11};
    req.set(bhttp::field::host, "127.0.0.1");
    bhttp::write(stream, req);
    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::buffer_body> parser;
    // Beast's default limit for a response body is 8 MiB, so the video would be refused without
    // this.
    parser.body_limit(boost::none);
    bhttp::read_header(stream, buffer, parser);
    std::vector<char> piece(64 * 1024);
    std::size_t total = 0;
    while (!parser.is_done()) {
        // Each read moves the pointer on and lowers the size as it fills the piece, so both are
        // set again every turn.
        parser.get().body().data = piece.data();
        parser.get().body().size = piece.size();
        beast::error_code ec;
        bhttp::read(stream, buffer, parser, ec);
        // need_buffer only says that the piece is full. Other errors end the loop, and the caller
        // gets the count so far.
        if (ec && ec != bhttp::error::need_buffer) break;
        // The size now holds the unused room: with 1,536 bytes left of 65,536, the turn adds
        // 64,000.
        total += piece.size() - parser.get().body().size;
    }
    return total;
}

}  // namespace

int main() {
    bench::BenchServer bench_server;
    if (!bench_server.start()) return 1;
    auto& server = bench_server.process();
    const auto port = server.port();
    const double file_mib = kVideoBytes / 1048576.0;

    std::string video(kVideoBytes, '\0');
    // Bits 13 to 20 of the product make the byte: i = 1 gives 324027, whose low byte is 187.
    for (std::size_t i = 0; i < video.size(); ++i) video[i] = char((i * 2654435761u) >> 13);
    auto body = test::form_body({test::file_part("service.webm", video, "video/webm")});
    // The form is built, and post_form copies it once more into its request, so this copy goes
    // first.
    video.clear();
    video.shrink_to_fit();

    std::string value;
    {
        // Built before the request because its constructor resets the high-water mark and notes
        // the starting size.
        PeakMemory peak(server.pid());
        auto t = bench::Clock::now();
        auto res = bench::post_form(port, "/api/v1/assets/backgrounds/upload", body);
        double ms = bench::ms_since(t);
        std::printf("upload of %.0f MiB: %u after %.0f ms\n", file_mib, res.result_int(), ms);
        if (res.result_int() != 201) {
            std::fprintf(stderr, "%s\n", res.body().c_str());
            return 1;
        }
        // The answer names the path that the screens fetch below.
        value = nlohmann::json::parse(res.body())["background"]["value"];
        std::printf("upload: resident %ld KiB before, peak growth %.1f MiB, %.2f times the file (goal 1.2 at most)\n",
                    peak.start_kib(), peak.growth_mib(), peak.growth_mib() / file_mib);
    }
    body.clear();
    body.shrink_to_fit();

    {
        // A new baseline: memory the server still holds from the upload counts as the start, not
        // as growth.
        PeakMemory peak(server.pid());
        // Five threads add to this. A fetch that breaks off shows only as a smaller total; five
        // whole videos make 1,280 MiB.
        std::atomic<std::size_t> bytes{0};
        auto t = bench::Clock::now();
        std::vector<std::thread> screens;
        for (int i = 0; i < kScreens; ++i) screens.emplace_back([&] { bytes += fetch(port, value); });
        for (auto& s : screens) s.join();
        double seconds = bench::ms_since(t) / 1000.0;
        std::printf("fetch by %d screens: %.0f MiB in %.2f s, %.0f MiB/s\n", kScreens, bytes / 1048576.0, seconds,
                    bytes / 1048576.0 / seconds);
        std::printf("fetch: resident %ld KiB before, peak growth %.1f MiB (goal under 64 MiB)\n", peak.start_kib(),
                    peak.growth_mib());
    }
    return 0;
}
