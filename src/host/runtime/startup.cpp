#include "host/runtime/startup.hpp"

#include <csignal>
#include <cstdio>
#include <future>
#include <optional>
#include <string>

#include "host/browser/opener.hpp"
#include "host/composition/compose.hpp"
#include "host/net/http_server.hpp"
#include "host/net/runtime.hpp"
#include "host/realtime/app_ws_hooks.hpp"
#include "host/ws/ws_endpoint.hpp"
#include "host/runtime/port.hpp"
#include "host/runtime/startup_log.hpp"
#include "infrastructure/modules/seed.hpp"
#include "infrastructure/platform/process_resources.hpp"
#include "infrastructure/storage/data_dirs.hpp"

namespace orvane::host::runtime {

namespace {

constexpr int kExitStopped = 0;
constexpr int kExitRestart = 75;
constexpr int kExitFailure = 1;

struct ServeFailure {
    std::string text;
};

// Composes, binds and serves until a stop; the status of a graceful stop, or the failure.
app::Expected<int, ServeFailure> serve(net::Runtime& rt, const std::filesystem::path& data_dir, StartupLog& log) {
    auto composed = composition::compose({data_dir, &rt, {}});
    if (!composed) return app::fail(ServeFailure{composed.error()});
    auto ctx = std::move(composed.value());

    auto router = composition::create_app(ctx);
    auto port = port_from_env();
    net::remove_spooled_uploads(data_dir / "tmp");
    net::HttpServer server(rt, router, data_dir / "tmp");
    auto bound = server.bind("0.0.0.0", port);
    if (!bound) return app::fail(ServeFailure{bound.error()});
    ctx->bound_port = *bound;
    server.set_upgrade_acceptor(ws::make_ws_endpoint(rt, {std::make_shared<realtime::AppWsHooks>(composition::ws_deps(*ctx)),
                                                          ctx->events, ctx->board_events, ctx->clients->kick_channel()}));

    // With PORT=0 the banner shows the port the system chose, so the address is usable.
    auto address = "0.0.0.0:" + std::to_string(*bound);
    const std::string rule(60, '=');
    log.info(rule);
    log.info(" 🚀 Orvane Host Server (C++) v" + ctx->version + " started");
    log.info(" 📡 HTTP REST API: http://" + address);
    log.info(" 🔌 WebSocket:     ws://" + address + "/ws");
    log.info(rule);
    auto page = "http://localhost:" + std::to_string(*bound);
    log.info(" 🖥  Панель оператора: " + page);
    if (!ctx->supervised) browser::open_when_ready(page);

    std::promise<void> drained;
    auto done = drained.get_future();
    auto once = std::make_shared<std::once_flag>();
    auto stop_serving = [&server, &drained, once] {
        std::call_once(*once, [&] { server.shutdown([&drained] { drained.set_value(); }); });
    };
    rt.on_stop_signal([&log, stop_serving](int signo) {
        log.info(signo == SIGTERM ? "Остановка по SIGTERM." : "Остановка по Ctrl+C.");
        stop_serving();
    });
    ctx->shutdown->wait([&log, stop_serving](ExitIntent intent) {
        log.info("Остановка по просьбе из панели: " + std::string(intent_name(intent)) + ".");
        stop_serving();
    });
    server.start();
    done.wait();
    // A take running at a stop ends as the panel's STOP would end it, listed and saved.
    ctx->recording->stop();
    ctx->recording->stop_monitoring();

    auto intent = ctx->shutdown->intent();
    return intent == ExitIntent::Restart ? kExitRestart : kExitStopped;
}

}  // namespace

int run_process() {
    // Every screen, tablet and upload holds a descriptor: use all the system allows.
    infra::platform::raise_open_file_limit();
    // A write past a file-size limit must fail as that write, like a full disk, not end the server.
    std::signal(SIGXFSZ, SIG_IGN);
    infra::platform::tune_allocator();
    std::optional<net::Runtime> rt;
    try {
        rt.emplace();
    } catch (const std::exception&) {
        std::fputs("Failed building the Runtime\n", stderr);
        return kExitFailure;
    }
    auto data_dir = choose_data_dir();
    StartupLog log(data_dir);
    log.info(" 📂 Папка данных: " + data_dir.string());
    auto seeded = infra::modules::seed_modules(infra::storage::seed_dir(), data_dir);
    if (seeded.added + seeded.existing > 0) log.info(" 📦 " + seeded.log_line(data_dir));

    auto result = serve(*rt, data_dir, log);
    int status = kExitFailure;
    if (result) {
        status = *result;
        log.info("🛑 Orvane Server stopped cleanly (exit code " + std::to_string(status) + ").");
    } else {
        log.error("сервер остановился с ошибкой: " + result.error().text);
    }
    rt->stop();
    return status;
}

}  // namespace orvane::host::runtime
