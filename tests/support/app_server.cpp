#include "support/app_server.hpp"

#include <stdlib.h>

#include <future>

#include "host/composition/compose.hpp"
#include "host/net/http_server.hpp"
#include "host/net/runtime.hpp"
#include "host/realtime/app_ws_hooks.hpp"
#include "host/ws/ws_endpoint.hpp"

namespace orvane::test {

struct AppServer::Impl {
    host::net::Runtime runtime;
    std::unique_ptr<host::net::HttpServer> server;
};

AppServer::AppServer(std::function<void(const std::filesystem::path&)> prepare) : impl_(std::make_unique<Impl>()) {
    // Read by the composition; set before any thread of the server could read the environment.
    ::setenv("ORVANE_TEST_ENDPOINTS", "1", 1);
    if (prepare) prepare(dir_.path());
    auto composed = host::composition::compose({dir_.path(), &impl_->runtime});
    if (!composed) return;
    context_ = composed.value();
    auto router = host::composition::create_app(context_);
    impl_->server = std::make_unique<host::net::HttpServer>(impl_->runtime, router, dir_.path() / "tmp");
    auto bound = impl_->server->bind("127.0.0.1", 0);
    if (!bound) return;
    context_->bound_port = *bound;
    host::realtime::AppWsDeps ws{context_->access, context_->clients, context_->clock,
                                 {context_->live, context_->board}, {context_->media, context_->host}};
    impl_->server->set_upgrade_acceptor(host::ws::make_ws_endpoint(
        impl_->runtime,
        {std::make_shared<host::realtime::AppWsHooks>(ws), context_->events, context_->clients->kick_channel()}));
    impl_->server->start();
    port_ = *bound;
}

AppServer::~AppServer() {
    if (context_ && context_->player_ticker) context_->player_ticker->stop();
    if (impl_->server && port_ != 0) {
        std::promise<void> drained;
        impl_->server->shutdown([&drained] { drained.set_value(); });
        drained.get_future().wait();
    }
    impl_->runtime.stop();
}

}  // namespace orvane::test
