#pragma once
// GET and PUT /api/v1/settings: the host settings as the settings page reads and changes them.
#include <functional>
#include <memory>
#include <string>

#include "application/access/access_service.hpp"
#include "application/host/host_service.hpp"
#include "application/shared/expected.hpp"
#include "host/http/router.hpp"
#include "infrastructure/storage/storage.hpp"

namespace orvane::host::routes {

// Writes "settings.json" with the settings in force and the approval rule held by access; the
// failure text when the file could not be written.
using PersistConfig = std::function<app::Expected<app::Done, std::string>()>;

struct SettingsDeps {
    std::shared_ptr<app::host::HostService> host;
    PersistConfig persist;
    // Rescans the player's audio folder after every accepted change; empty while there is no
    // player. Its failures are the player's business and never change the answer.
    std::function<void()> rescan_player_tracks;
};

// A PUT that a non-admin caller uses to change a directory is refused with 403 and changes
// nothing. A change whose file write fails is answered 500 with the reason; the change stays in
// force until the process ends.
http::Router settings_routes(SettingsDeps deps);

// The PersistConfig of the running server; without a storage it writes nothing and succeeds.
PersistConfig persist_config(std::shared_ptr<infra::storage::Storage> storage,
                             std::shared_ptr<app::access::AccessService> access,
                             std::shared_ptr<app::host::HostService> host);

}  // namespace orvane::host::routes
