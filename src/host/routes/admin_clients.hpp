#pragma once
// The admin's view of the connected screens: list, rename and assign a monitor type, kick.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/http/router.hpp"
#include "host/realtime/connected_clients.hpp"

namespace orvane::host::routes {

struct AdminClientDeps {
    std::shared_ptr<realtime::ConnectedClients> clients;
    // Stores the device's assignment and tells every screen (the access service's assign_monitor).
    std::function<void(const std::string& device_id, const std::optional<std::string>& device_name,
                       const std::optional<std::string>& monitor_type)>
        assign_monitor;
};

void add_admin_client_routes(http::Router& router, AdminClientDeps deps);

}  // namespace orvane::host::routes
