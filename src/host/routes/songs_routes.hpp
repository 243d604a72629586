#pragma once
// The HTTP face of the songbook for reading, under /api/v1/songs: the collection list, the
// global search, one collection's songs, one song and the slides of a song. Handlers keep no
// state and only read.
#include <memory>
#include <string>

#include "application/broadcast/broadcast_service.hpp"
#include "application/songbook/songbook_service.hpp"
#include "host/http/json_body.hpp"
#include "host/http/router.hpp"

namespace orvane::host::routes {

struct SongsRouteDeps {
    std::shared_ptr<app::songbook::SongbookService> songbook;
    std::shared_ptr<app::broadcast::BroadcastService> live;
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
}  // namespace songs

}  // namespace orvane::host::routes
