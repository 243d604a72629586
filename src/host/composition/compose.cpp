#include "host/composition/compose.hpp"

#include <cstdlib>
#include <string_view>

#include "host/client/client_files.hpp"
#include "host/routes/admin_clients.hpp"
#include "host/routes/fs_list.hpp"
#include "host/routes/server_runtime.hpp"
#include "host/runtime/supervision.hpp"
#include "infrastructure/host/system_directory_browser.hpp"
#include "infrastructure/platform/systemd_autostart.hpp"

namespace orvane::host::composition {

bool test_endpoints_enabled() {
    const char* v = std::getenv("ORVANE_TEST_ENDPOINTS");
    if (!v) return false;
    std::string_view s(v);
    return s == "1" || s == "on" || s == "yes" || s == "true";
}

app::Expected<std::shared_ptr<AppContext>, std::string> compose(const ComposeInput& input) {
    auto ctx = std::make_shared<AppContext>();
    ctx->data_dir = input.data_dir;
    ctx->scheduler = input.scheduler;
    ctx->test_endpoints_enabled = test_endpoints_enabled();
    ctx->events = std::make_shared<realtime::BroadcastChannel>(128);
    ctx->board_events = std::make_shared<realtime::BroadcastChannel>(512);
    ctx->clients = std::make_shared<realtime::ConnectedClients>();
    ctx->host = std::make_shared<app::host::HostService>(std::make_shared<infra::host::SystemDirectoryBrowser>());
    ctx->shutdown = std::make_shared<runtime::Shutdown>();
    ctx->autostart = infra::platform::autostart();
    ctx->supervised = runtime::is_supervised();
    return ctx;
}

std::shared_ptr<http::Router> create_app(const std::shared_ptr<AppContext>& context) {
    auto app = std::make_shared<http::Router>();
    routes::add_admin_client_routes(*app, {context->clients, nullptr});
    app->merge(routes::fs_list_routes({context->host}));
    app->merge(routes::server_runtime_routes(
        {context->shutdown, *context->scheduler, context->autostart, context->supervised, context->data_dir, nullptr}));
    app->fallback([](http::HttpRequest& req) { return client::serve_client(req); });
    return app;
}

}  // namespace orvane::host::composition
