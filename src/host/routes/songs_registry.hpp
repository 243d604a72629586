#pragma once
// The songbook face of the module registry: GET /api/v1/songs/registry lists its songbooks and
// POST /api/v1/songs/registry/download fetches one and imports it as a collection upload would.
#include <memory>

#include "application/songbook/songbook_service.hpp"
#include "host/routes/bible_registry.hpp"

namespace orvane::host::routes {

void add_songs_registry_routes(http::Router& router, std::shared_ptr<app::songbook::SongbookService> songbook,
                               RegistryRouteDeps deps);

}  // namespace orvane::host::routes
