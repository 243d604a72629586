// Bible module download from the registry: a generated module of about 200 MiB in a stored ZIP,
// served by a local server and fetched through POST /api/v1/bible/registry/download. Prints
// the wall time, the transfer rate, the server's peak resident growth and GET /api/v1/live
// latencies meanwhile. Goals: peak growth at most 2.2 times the archive (the body and the
// extracted database, no third copy); live p99 under 2 ms.
#include <atomic>
#include <thread>

#include "bench_support.hpp"
#include "module_bench.hpp"
#include "support/module_server.hpp"
#include "support/zip_builder.hpp"

using namespace orvane;

namespace {

constexpr int kVerses = 1'040'000;  // about 200 MiB of SQLite pages

}  // namespace

int main() {
    bench::BenchServer bench_server;
    if (!bench_server.start()) return 1;
    auto& server = bench_server.process();
    const auto port = server.port();

    auto archive = std::make_shared<std::string>(
        test::ZipBuilder().add("BENCH.SQLite3", bench::generated_module(bench_server.dir() / "source", kVerses), 0).build());
    const double archive_mib = archive->size() / 1048576.0;
    std::printf("stored ZIP %.0f MiB\n", archive_mib);

    test::ModuleServer files;
    files.serve("/bench.zip", 200, *archive);
    archive.reset();
    const std::string body = "{\"code\":\"BENCH\",\"downloadUrl\":\"" + files.url("/bench.zip") + "\"}";

    for (int round = 1; round <= 2; ++round) {
        bench::PeakMemory peak(server.pid());
        bench::LivePoller live(port);
        auto start = bench::Clock::now();
        bench::KeepAliveClient client(port);
        unsigned status = client.send(boost::beast::http::verb::post, "/api/v1/bible/registry/download",
                                      "application/json", body);
        double ms = bench::ms_since(start);
        auto latencies = live.finish();
        std::printf("download %d: %u after %.0f ms, %.0f MB/s; peak growth %.0f MiB, %.2f times the archive "
                    "(goal 2.2 at most)\n",
                    round, status, ms, archive_mib * 1.048576 / (ms / 1000.0), peak.growth_mib(),
                    peak.growth_mib() / archive_mib);
        bench::print_percentiles("GET /api/v1/live meanwhile (goal p99 under 2 ms)", latencies);
    }
    return 0;
}
