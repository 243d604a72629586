#pragma once
// /api/v1/test/reset (POST and GET, test mode only): puts every service back to its starting
// state without a restart, one service after another in a fixed order.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "application/access/access_service.hpp"
#include "application/host/host_service.hpp"
#include "host/http/router.hpp"
#include "host/routes/settings.hpp"

namespace orvane::host::routes {

// The optional body: "pinCode" (text) and "requireApproval" (boolean). A body that does not
// read whole (empty, not JSON, not an object, a wrong type, a key twice) gives neither.
struct TestResetRequest {
    std::optional<std::string> pin_code;
    std::optional<bool> require_approval;

    bool operator==(const TestResetRequest&) const = default;
};
TestResetRequest parse_test_reset_request(std::string_view body);

// One slot per step, run in declaration order; an empty slot is skipped, and a step that throws
// does not stop the ones after it.
struct ResetDeps {
    using Step = std::function<void()>;

    Step player;         // media player: stop playback, empty the track list (filled by the media player)
    Step storage_wipe;   // Storage::wipe; empty when there is no storage
    Step live;           // BroadcastService::reset
    Step board;          // fresh drawing board (filled by the drawing board)
    Step plans;          // the demo plan in test mode, else none (filled by the service plans)
    Step recording;      // the demo take in test mode, else none (filled by recording)
    Step host_settings;  // default settings, media folders resolved: reset_host_settings_step
    Step backgrounds;    // built-in backgrounds only (filled by appearance)
    Step fonts;          // delete every listed font, ignoring failures (filled by appearance's fonts)
    std::function<void(const TestResetRequest&)> access;  // reset_access_step
    PersistConfig persist_config;  // "settings.json" again (its result is not looked at)
};

// Runs the steps and answers 200 {"message":"Test state reset successfully","success":true}.
http::Handler reset_test_state(ResetDeps deps);

// Adds the route; the composition calls it only when the test switch is on.
void add_test_reset_route(http::Router& router, ResetDeps deps);

// The host settings step: the defaults of "settings.json" with the media folders resolved in
// the data directory.
ResetDeps::Step reset_host_settings_step(std::shared_ptr<app::host::HostService> host,
                                         std::filesystem::path data_dir);

// The access step: the request's PIN (or a new one), its approval rule (or off) and exactly
// `sessions` (the fixture sessions in test mode).
std::function<void(const TestResetRequest&)> reset_access_step(std::shared_ptr<app::access::AccessService> access,
                                                               app::access::SessionMap sessions);

}  // namespace orvane::host::routes
