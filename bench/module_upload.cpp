// Bible module upload: a generated module of about 250 MiB, deflated in a ZIP, uploaded with
// overwrite on. Prints the time to the answer, extraction alone beside zlib's bare inflate plus
// crc32 of the same entry, the server's peak resident growth for one upload and for four at
// once, and GET /api/v1/live latencies meanwhile. Goals: extraction at least 0.9 times the bare
// figure; peak growth at most 2.2 times the module for one upload, at most twice that for four;
// live p99 under 2 ms.
#include <zlib.h>

#include <atomic>
#include <thread>

#include "bench_support.hpp"
#include "module_bench.hpp"
#include "infrastructure/scripture/zip_module_archive.hpp"
#include "support/form_body.hpp"
#include "support/zip_builder.hpp"

using namespace orvane;

namespace {

constexpr int kVerses = 1'300'000;  // about 250 MiB of SQLite pages

unsigned upload(std::uint16_t port, const std::string& body) {
    auto res = bench::post_form(port, "/api/v1/bible/modules/upload", body);
    if (res.result_int() != 200) std::fprintf(stderr, "%s\n", res.body().c_str());
    return res.result_int();
}

double bare_inflate_ms(const std::string& packed, std::size_t size) {
    auto t = bench::Clock::now();
    std::string out(size, '\0');
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    zs.avail_in = static_cast<uInt>(packed.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    volatile auto sum = crc32(0L, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
    (void)sum;
    return bench::ms_since(t);
}

}  // namespace

int main() {
    bench::BenchServer bench_server;
    if (!bench_server.start()) return 1;
    auto& server = bench_server.process();
    const auto port = server.port();

    std::string module = bench::generated_module(bench_server.dir() / "source", kVerses);
    const double module_mib = module.size() / 1048576.0;
    std::string packed = test::raw_deflate(module, 1);
    std::string archive = test::ZipBuilder().add("BENCH.SQLite3", module).build();
    std::printf("module %.0f MiB, ZIP %.0f MiB\n", module_mib, archive.size() / 1048576.0);

    double bare = bare_inflate_ms(packed, module.size());
    auto t = bench::Clock::now();
    auto extracted = infra::scripture::extract_kind_database(archive, domain::ModuleKind::Bible);
    double ours = bench::ms_since(t);
    if (!extracted || *extracted != module) {
        std::fprintf(stderr, "extraction failed\n");
        return 1;
    }
    std::printf("extraction %.0f ms, bare inflate + crc32 %.0f ms: %.2f of the bare speed (goal 0.9 at least)\n", ours,
                bare, bare / ours);
    std::string().swap(*extracted);
    packed.clear();
    packed.shrink_to_fit();

    auto body = test::form_body({test::file_part("BENCH.zip", archive), {"overwrite", {}, {}, "1"}});
    archive.clear();
    archive.shrink_to_fit();
    module.clear();
    module.shrink_to_fit();

    for (int uploads : {1, 4}) {
        bench::PeakMemory peak(server.pid());
        bench::LivePoller live(port);
        auto start = bench::Clock::now();
        std::vector<std::thread> senders;
        std::atomic<int> ok{0};
        for (int i = 0; i < uploads; ++i) senders.emplace_back([&] { ok += upload(port, body) == 200; });
        for (auto& s : senders) s.join();
        double ms = bench::ms_since(start);
        auto latencies = live.finish();
        double goal = 2.2 * (uploads == 1 ? 1 : 2);
        std::printf("%d upload(s): %d answered 200 after %.0f ms; peak growth %.0f MiB, %.2f times the module "
                    "(goal %.1f at most)\n",
                    uploads, ok.load(), ms, peak.growth_mib(), peak.growth_mib() / module_mib, goal);
        bench::print_percentiles("GET /api/v1/live meanwhile (goal p99 under 2 ms)", latencies);
    }
    return 0;
}
