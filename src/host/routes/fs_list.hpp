#pragma once
// GET /api/v1/admin/fs/list: one level of the host's directory tree for the settings page's
// folder picker. Admin-only through the route policy of its prefix.
#include <memory>

#include "application/host/host_service.hpp"
#include "host/http/router.hpp"

namespace orvane::host::routes {

struct FsListDeps {
    std::shared_ptr<app::host::HostService> host;
};

http::Router fs_list_routes(FsListDeps deps);

}  // namespace orvane::host::routes
