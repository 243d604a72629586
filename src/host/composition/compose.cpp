#include "host/composition/compose.hpp"

#include <cstdlib>
#include <string_view>

#include "host/client/client_files.hpp"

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
    ctx->shutdown = std::make_shared<runtime::Shutdown>();
    return ctx;
}

std::shared_ptr<http::Router> create_app(const std::shared_ptr<AppContext>& context) {
    auto app = std::make_shared<http::Router>();
    app->fallback([](http::HttpRequest& req) { return client::serve_client(req); });
    return app;
}

}  // namespace orvane::host::composition
