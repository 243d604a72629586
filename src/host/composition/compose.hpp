#pragma once
#include <memory>
#include <string>

#include "application/shared/expected.hpp"
#include "host/composition/app_context.hpp"
#include "host/http/router.hpp"
#include "host/realtime/app_ws_hooks.hpp"

namespace orvane::host::composition {

// Builds every service in start-up order; fails only when the storage cannot be opened.
app::Expected<std::shared_ptr<AppContext>, std::string> compose(const ComposeInput& input);

// Every feature route, the WebSocket endpoint, the client fallback, then the authentication
// middleware and the CORS layer around them.
std::shared_ptr<http::Router> create_app(const std::shared_ptr<AppContext>& context);

// What the WebSocket hub reaches of the services.
realtime::AppWsDeps ws_deps(const AppContext& context);

}  // namespace orvane::host::composition
