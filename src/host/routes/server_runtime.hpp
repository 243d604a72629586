#pragma once
// The admin's runtime control: what the server runs on, its start at login, stop and restart.
#include <filesystem>
#include <functional>
#include <memory>

#include "application/host/autostart_switch.hpp"
#include "application/shared/scheduler.hpp"
#include "host/http/router.hpp"
#include "host/runtime/shutdown.hpp"

namespace orvane::host::routes {

struct ServerRuntimeDeps {
    std::shared_ptr<runtime::Shutdown> shutdown;
    app::Scheduler& scheduler;  // runs the delayed exit; outlives the router
    std::shared_ptr<app::host::AutostartSwitch> autostart;
    bool supervised = false;
    std::filesystem::path data_dir;  // the storage's directory
    std::function<bool()> recording_in_progress;
};

// GET /api/v1/server/runtime, PUT /api/v1/server/autostart, POST /api/v1/server/restart and
// POST /api/v1/server/stop. Stop and restart answer 202 at once and take effect 300 ms later.
http::Router server_runtime_routes(ServerRuntimeDeps deps);

}  // namespace orvane::host::routes
