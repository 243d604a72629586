/*
 * Serves the songbook over HTTP by turning each request into a call on the songbook or broadcast
 * service and the result into JSON. A handler first reads the path, query or body, and returns
 * early with a refusal when one does not read. Only then does it call the service, inside guarded,
 * which is given the function that shapes the answer for a failed task. songs_router binds the
 * handlers to their paths and also hooks in the import, edit and registry routes, so all of them
 * share one router.
 */
#include "host/routes/songs_routes.hpp"
#include "host/routes/songs_registry.hpp"

#include "domain/songbook/search.hpp"
#include "host/dto/slide_content.hpp"
#include "host/dto/songbook_json.hpp"
#include "host/http/json_body.hpp"
#include "host/http/query_fields.hpp"
#include "host/http/url.hpp"
#include "host/routes/guarded.hpp"
#include "host/routes/live_routes.hpp"
#include "host/routes/song_collection_routes.hpp"
#include "host/routes/song_edit_routes.hpp"
#include "host/routes/uploads.hpp"

namespace orvane::host::routes {

using app::songbook::SongbookError;
using songs::join_error;
using songs::json_error;
using songs::path_param;
using http::HttpRequest;
using http::HttpResponse;
using http::Json;

namespace {

// The two not-found kinds get fixed codes that clients can match on. Failed leaves the switch and
// answers 500 with the service's own message, as would a kind that has no case here.
HttpResponse songbook_error(const SongbookError& e) {
    switch (e.kind) {
        case SongbookError::Kind::CollectionNotFound: return json_error(404, "collection_not_found");
        case SongbookError::Kind::SongNotFound: return json_error(404, "song_not_found");
        case SongbookError::Kind::Failed: break;
    }
    return json_error(500, e.message);
}

HttpResponse song_list(const std::vector<domain::songbook::Song>& songs) {
    return HttpResponse::text(200, dto::song_items_json_text(songs), "application/json");
}

// A throw from collections() skips the assignment, so the list stays empty. After two failed
// attempts the answer is therefore 200 with an empty list.
HttpResponse get_collections(const SongsRouteDeps& deps) {
    std::vector<domain::songbook::Collection> list;
    // One retry: a listing that failed once (a file replaced under it) usually succeeds again,
    // and this route answers a list, never an error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            list = deps.songbook->collections();
            break;
        } catch (...) {
        }
    }
    return http::json_response(200, dto::song_collections_json(list));
}

HttpResponse search_songs(const SongsRouteDeps& deps, HttpRequest& request) {
    auto read = http::QueryFields::read(request.query, {"q", "mode", "collections", "limit"});
    // The refusal lives inside the variant, so a plain return would copy it; the move hands it
    // over instead.
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& query = std::get<http::QueryFields>(read);
    // Three outcomes are possible: a refusal, a number, or no number. The last is passed on as an
    // empty optional, which leaves the choice of a limit to SearchRequest::make.
    auto limit = query.unsigned_number("limit");
    if (auto* refused = std::get_if<HttpResponse>(&limit)) return std::move(*refused);
    // A missing q counts as an empty text, while mode and collections stay optional so that make
    // can tell an absent value from an empty one.
    auto search = domain::songbook::SearchRequest::make(query.text("q").value_or(""), query.text("mode"),
                                                        query.text("collections"),
                                                        std::get<std::optional<std::uint64_t>>(limit));
    // The lambda captures locals by reference, so it has to finish before guarded returns. The
    // same holds for the other guarded calls here.
    return guarded([&] { return song_list(deps.songbook->search(search)); }, join_error);
}

HttpResponse list_songs(const SongsRouteDeps& deps, HttpRequest& request) {
    auto collection = path_param(request, "collectionId");
    auto read = http::QueryFields::read(request.query, {"search", "fields"});
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    // Checked after the query, so a request with both a bad query and an undecodable collection id
    // gets the query's refusal and not this 404.
    if (!collection) return json_error(404, "collection_not_found");
    auto& query = std::get<http::QueryFields>(read);
    // Only the exact value "headers" asks for the short form; an absent field compares unequal and
    // gives full songs.
    bool headers_only = query.text("fields") == "headers";
    return guarded(
        [&] {
            auto songs = deps.songbook->songs(*collection, query.text("search").value_or(""), headers_only);
            if (!songs) return songbook_error(songs.error());
            return song_list(songs.value());
        },
        join_error);
}

HttpResponse get_song(const SongsRouteDeps& deps, HttpRequest& request) {
    auto collection = path_param(request, "collectionId");
    // The collection is checked before the song, so when neither segment decodes the answer is
    // collection_not_found.
    if (!collection) return json_error(404, "collection_not_found");
    auto id = path_param(request, "id");
    if (!id) return json_error(404, "song_not_found");
    return guarded(
        [&] {
            auto song = deps.songbook->song(*collection, *id);
            if (!song) return songbook_error(song.error());
            return http::json_response(200, dto::song_item_json(song.value()));
        },
        join_error);
}

// Unlike the other handlers here this one asks the broadcast service, and a failed task is
// answered by blocking_task_failed instead of join_error.
HttpResponse post_song_slides(const SongsRouteDeps& deps, HttpRequest& request) {
    auto parsed = http::read_json_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&parsed)) return std::move(*refused);
    auto read = read_song_slides_body(std::get<Json>(parsed));
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& body = std::get<SongSlidesBody>(read);
    // Absence is the only thing refused here; an empty songId goes on to the lookup. The
    // dereference of song_id below relies on this check.
    if (!body.song_id) return bad_request("missing_song", "songId is required");

    std::optional<domain::RawJson> background;
    if (body.background) background = dto::raw_of(*body.background);
    // SongRef takes the collection first and the song second, whereas the request body lists
    // songId first. Swapping them would still compile if the types allow it, so keep the order in
    // mind.
    domain::broadcast::SongRef target{body.collection_id, *body.song_id, body.part_id};
    return guarded(
        [&] {
            auto slides = deps.live->song_slides(target, std::nullopt, background);
            if (!slides) return json_error(404, "song_not_found");
            // Starts as an explicit array so that a song without slides is answered as [] and not
            // as null.
            http::OrderedJson list = http::OrderedJson::array();
            for (const auto& slide : *slides) list.push_back(dto::SlideContent::from(slide).to_ordered());
            return http::json_response(200, list);
        },
        blocking_task_failed);
}

}  // namespace

// Both body forms are first reduced to four pointers in the order of kNames, then one loop reads
// them. For example ["s1", null, "p2", null] gives song_id "s1" and part_id "p2", with the
// collection and background absent. Unknown keys of an object are ignored.
std::variant<SongSlidesBody, HttpResponse> read_song_slides_body(const Json& body) {
    static constexpr const char* kNames[4] = {"songId", "collectionId", "partId", "background"};
    // These point into body and are null for a missing key. The values are copied into out, so the
    // result does not depend on body afterwards.
    const Json* fields[4] = {nullptr, nullptr, nullptr, nullptr};
    if (body.is_object()) {
        for (int i = 0; i < 4; ++i)
            if (auto it = body.find(kNames[i]); it != body.end()) fields[i] = &*it;
    } else if (body.is_array()) {
        // The array form has no optional tail: ["s1"] is refused with "invalid length 1", and
        // values left out must be written as null.
        if (body.size() != 4)
            return http::unprocessable("invalid length " + std::to_string(body.size()) +
                                       ", expected struct SongSlidesBody with 4 elements");
        for (std::size_t i = 0; i < 4; ++i) fields[i] = &body[i];
    } else {
        return http::unprocessable("invalid type, expected struct SongSlidesBody");
    }
    SongSlidesBody out;
    // Same order as the first three entries of kNames. The index ties the key, the input and the
    // target together, so a new text field must be added at the same place in each.
    std::optional<std::string>* texts[3] = {&out.song_id, &out.collection_id, &out.part_id};
    for (int i = 0; i < 3; ++i) {
        if (!fields[i] || fields[i]->is_null()) continue;
        // The key is named even for the array form: [7, null, null, null] is refused with "songId:
        // invalid type, expected a string".
        if (!fields[i]->is_string())
            return http::unprocessable(std::string(kNames[i]) + ": invalid type, expected a string");
        *texts[i] = fields[i]->get<std::string>();
    }
    // Any JSON value other than null is taken as it is; its shape is not checked here.
    if (fields[3] && !fields[3]->is_null()) out.background = *fields[3];
    return out;
}

namespace songs {

HttpResponse json_error(unsigned status, const std::string& text) {
    return http::json_response(status, Json{{"error", text}});
}

HttpResponse join_error(const std::string& failure) { return json_error(500, "join_error: " + failure); }

// The router hands path segments over raw.
std::optional<std::string> path_param(const HttpRequest& request, const char* name) {
    // A name missing from the route and a segment that does not decode both give nothing, so
    // list_songs and get_song answer 404 for either.
    auto it = request.params.find(name);
    if (it == request.params.end()) return std::nullopt;
    return http::percent_decode(it->second);
}

}  // namespace songs

// Each handler captures its own copy of deps, and the shared pointers in it keep the services
// alive as long as the router holds the handler.
http::Router songs_router(SongsRouteDeps deps) {
    http::Router router;
    router.add({"GET"}, "/api/v1/songs/collections", [deps](HttpRequest&) { return get_collections(deps); });
    // Uploads carry whole modules, so this route alone in the table passes its own body limit.
    router.add({"POST"}, "/api/v1/songs/collections/import",
               [deps](HttpRequest& r) { return import_collection(deps, r); }, kModuleUploadBodyLimit);
    router.add({"DELETE"}, "/api/v1/songs/collections/:collectionId",
               [deps](HttpRequest& r) { return delete_collection(deps, r); });
    add_songs_registry_routes(router, deps.songbook, deps.registry);
    // This path also fits the shape of /:collectionId below, with "search" as the id, and the same
    // goes for slides under POST. Keep the fixed paths ahead of the patterns.
    router.add({"GET"}, "/api/v1/songs/search", [deps](HttpRequest& r) { return search_songs(deps, r); });
    router.add({"POST"}, "/api/v1/songs/slides", [deps](HttpRequest& r) { return post_song_slides(deps, r); });
    router.add({"GET"}, "/api/v1/songs/:collectionId", [deps](HttpRequest& r) { return list_songs(deps, r); });
    router.add({"POST"}, "/api/v1/songs/:collectionId", [deps](HttpRequest& r) { return create_song(deps, r); });
    router.add({"GET"}, "/api/v1/songs/:collectionId/:id", [deps](HttpRequest& r) { return get_song(deps, r); });
    router.add({"PUT"}, "/api/v1/songs/:collectionId/:id", [deps](HttpRequest& r) { return update_song(deps, r); });
    router.add({"DELETE"}, "/api/v1/songs/:collectionId/:id", [deps](HttpRequest& r) { return delete_song(deps, r); });
    return router;
}

}  // namespace orvane::host::routes
