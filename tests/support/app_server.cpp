/*
 * Builds a complete server inside the test process and takes it down in order. Construction goes
 * from environment to composition, then binding, the WebSocket acceptor and finally start;
 * destruction stops the ticker, drains the server and only then stops the runtime.
 */
#include "support/app_server.hpp"

#include <stdlib.h>

#include <future>
#include <stdexcept>

#include "host/composition/compose.hpp"
#include "host/net/http_server.hpp"
#include "host/net/runtime.hpp"
#include "host/realtime/app_ws_hooks.hpp"
#include "host/ws/ws_endpoint.hpp"

namespace orvane::test {

struct AppServer::Impl {
    // Declared first and so destroyed last: the context and the server are both built on it.
    host::net::Runtime runtime;
    std::shared_ptr<host::composition::AppContext> context;
    std::unique_ptr<host::net::HttpServer> server;
    std::uint16_t port = 0;
};

AppServer::AppServer(const std::filesystem::path& data_dir, bool test_endpoints,
                     host::adapters::RegistrySetup registry) {
    // Read by the composition; set before any thread of the runtime exists.
    if (test_endpoints)
        ::setenv("ORVANE_TEST_ENDPOINTS", "1", 1);
    else
        ::unsetenv("ORVANE_TEST_ENDPOINTS");
    // The player opens sound devices: none of the machine's own unless the test chose some.
    ::setenv("ALSA_CONFIG_PATH", "/dev/null", 0);
    impl_ = std::make_unique<Impl>();
    auto composed = host::composition::compose({data_dir, &impl_->runtime, std::move(registry)});
    if (!composed) throw std::runtime_error("compose failed: " + composed.error());
    impl_->context = composed.value();
    auto router = host::composition::create_app(impl_->context);
    impl_->server = std::make_unique<host::net::HttpServer>(impl_->runtime, router, data_dir / "tmp");
    // Port 0 lets the system choose a free port, and bind returns the chosen one.
    auto bound = impl_->server->bind("127.0.0.1", 0);
    if (!bound) throw std::runtime_error("bind failed: " + bound.error());
    impl_->port = *bound;
    impl_->context->bound_port = *bound;
    auto& ctx = *impl_->context;
    // Installed before start, so the first connection can already be upgraded.
    impl_->server->set_upgrade_acceptor(host::ws::make_ws_endpoint(
        impl_->runtime, {std::make_shared<host::realtime::AppWsHooks>(host::composition::ws_deps(ctx)), ctx.events,
                         ctx.board_events, ctx.clients->kick_channel()}));
    impl_->server->start();
}

AppServer::~AppServer() {
    if (impl_->context->player_ticker) impl_->context->player_ticker->stop();
    // Shutdown reports its end through a callback that refers to this local promise, so the wait
    // must finish before the promise goes out of scope and before the runtime stops.
    std::promise<void> drained;
    impl_->server->shutdown([&drained] { drained.set_value(); });
    drained.get_future().wait();
    impl_->runtime.stop();
}

std::uint16_t AppServer::port() const { return impl_->port; }

host::composition::AppContext& AppServer::context() { return *impl_->context; }

}  // namespace orvane::test
