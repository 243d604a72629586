#pragma once
// The HTTP face of the songbook, under /api/v1/songs: the collection list, collection import
// and removal, the global search, the slides of a song, one collection's songs, one song, and
// song create, update and delete. Handlers keep no state.
#include <memory>
#include <string>

#include "application/broadcast/broadcast_service.hpp"
#include "application/shared/install_slots.hpp"
#include "application/songbook/songbook_service.hpp"
#include "host/http/json_body.hpp"
#include "host/http/router.hpp"
#include "host/routes/bible_registry.hpp"
#include "host/routes/guarded.hpp"

namespace orvane::host::routes {

struct SongsRouteDeps {
    std::shared_ptr<app::songbook::SongbookService> songbook;
    std::shared_ptr<app::broadcast::BroadcastService> live;
    // Taken by a collection upload before it reads its form.
    std::shared_ptr<app::InstallSlots> install_slots;
    RegistryRouteDeps registry;
};

http::Router songs_router(SongsRouteDeps deps);

// The body of POST /api/v1/songs/slides: an object, or an array of the four values in order; a
// JSON null is an absent value.
struct SongSlidesBody {
    std::optional<std::string> song_id;
    std::optional<std::string> collection_id;
    std::optional<std::string> part_id;
    std::optional<http::Json> background;
};
// The record, or the 422 refusal naming the offending key.
std::variant<SongSlidesBody, http::HttpResponse> read_song_slides_body(const http::Json& body);

// The error answers of the songs routes (the plans routes have their own of these names).
namespace songs {
// {"error": text} with the status.
http::HttpResponse json_error(unsigned status, const std::string& text);
// 500 {"error": "join_error: " and the description of the failed task}.
http::HttpResponse join_error(const std::string& failure);

// A path segment percent-decoded; nothing when it does not decode to UTF-8.
std::optional<std::string> path_param(const http::HttpRequest& request, const char* name);
}  // namespace songs

}  // namespace orvane::host::routes
