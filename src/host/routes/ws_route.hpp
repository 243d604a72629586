#pragma once
// GET /ws: identifies the caller from the query's token or the host-local rule before the
// upgrade; an unidentified caller is upgraded all the same and then closed with 4401.
#include <memory>

#include "application/access/access_service.hpp"
#include "host/http/router.hpp"

namespace orvane::host::routes {

struct WsRouteDeps {
    std::shared_ptr<app::access::AccessService> access;
};

void add_ws_route(http::Router& router, WsRouteDeps deps);

}  // namespace orvane::host::routes
