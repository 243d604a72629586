#pragma once
// The render routes of the player: order a pitch-shifted render of a library track, list the
// renders waiting, running or failed, and cancel one.
#include <memory>

#include "host/http/router.hpp"
#include "host/routes/player_routes.hpp"

namespace orvane::host::routes {

void add_player_render_routes(http::Router& router, std::shared_ptr<const PlayerRouteDeps> deps);

}  // namespace orvane::host::routes
