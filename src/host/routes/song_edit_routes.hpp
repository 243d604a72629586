#pragma once
// The songs routes that change one song: create, replace and delete.
#include "host/routes/songs_routes.hpp"

namespace orvane::host::routes {

// POST /api/v1/songs/:collectionId: 201 with the stored song.
http::HttpResponse create_song(const SongsRouteDeps& deps, http::HttpRequest& request);
// PUT /api/v1/songs/:collectionId/:id: 200 with the stored song.
http::HttpResponse update_song(const SongsRouteDeps& deps, http::HttpRequest& request);
// DELETE /api/v1/songs/:collectionId/:id: 200 {"success": true}.
http::HttpResponse delete_song(const SongsRouteDeps& deps, http::HttpRequest& request);

// The answer to a failed song write.
http::HttpResponse write_error(const app::songbook::WriteError& error);

}  // namespace orvane::host::routes
