/*
 * Creates, replaces and deletes a single song. Each handler settles what it can from the request
 * first and returns early on a refusal, then makes one songbook call inside guarded. Failures the
 * service reports go through write_error, while a failure of the task itself goes through
 * task_failed and answers 500. The order of the early checks decides which error a request with
 * several faults receives.
 */
#include "host/routes/song_edit_routes.hpp"

#include "host/dto/song_draft.hpp"
#include "host/dto/songbook_json.hpp"

namespace orvane::host::routes {

using app::songbook::WriteError;
using http::HttpRequest;
using http::HttpResponse;
using http::Json;
using songs::json_error;
using songs::path_param;

namespace {

// A failed blocking task answers its bare description.
HttpResponse task_failed(const std::string& text) { return json_error(500, text); }

}  // namespace

// For NumberTaken error.message is the song number, placed into the sentence shown to the user;
// for Failed it is the reason itself. The two not-found kinds answer with a fixed code and drop
// the message.
HttpResponse write_error(const WriteError& error) {
    switch (error.kind) {
        case WriteError::Kind::CollectionNotFound: return json_error(404, "collection_not_found");
        case WriteError::Kind::SongNotFound: return json_error(404, "song_not_found");
        case WriteError::Kind::NumberTaken:
            return http::json_response(409, Json{{"error", "number_taken"},
                                                 {"message", "Песня с номером «" + error.message + "» уже есть в сборнике"}});
        case WriteError::Kind::Failed: break;
    }
    return json_error(500, error.message);
}

HttpResponse create_song(const SongsRouteDeps& deps, HttpRequest& request) {
    // The body is read before the path, so a malformed body is refused even when the collection id
    // is unusable too.
    auto body = http::read_json_value_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&body)) return std::move(*refused);
    auto collection = path_param(request, "collectionId");
    if (!collection) return json_error(404, "collection_not_found");
    // No check for an unreadable part list here, unlike in update_song: a new song has no stored
    // parts that could be lost.
    auto draft = dto::draft_from_json(std::get<http::JsonValueBody>(body).value);
    return guarded(
        [&] {
            auto stored = deps.songbook->create_song(*collection, draft);
            if (!stored) return write_error(stored.error());
            return http::json_response(201, dto::song_item_json(stored.value()));
        },
        task_failed);
}

HttpResponse update_song(const SongsRouteDeps& deps, HttpRequest& request) {
    auto body = http::read_json_value_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&body)) return std::move(*refused);
    auto read = dto::read_song_draft(std::get<http::JsonValueBody>(body).value);
    // An update carries the song's whole part list, so a list that cannot be read would delete
    // every part: refused instead, and nothing changes.
    if (read.parts_error) return http::unprocessable(*read.parts_error);
    // Reached only with a readable draft, so a bad part list answers 422 before either id is
    // looked at.
    auto collection = path_param(request, "collectionId");
    if (!collection) return json_error(404, "collection_not_found");
    auto id = path_param(request, "id");
    if (!id) return json_error(404, "song_not_found");
    return guarded(
        [&] {
            auto stored = deps.songbook->update_song(*collection, *id, read.draft);
            if (!stored) return write_error(stored.error());
            return http::json_response(200, dto::song_item_json(stored.value()));
        },
        task_failed);
}

HttpResponse delete_song(const SongsRouteDeps& deps, HttpRequest& request) {
    auto collection = path_param(request, "collectionId");
    if (!collection) return json_error(404, "collection_not_found");
    auto id = path_param(request, "id");
    // The code here is "not_found", while update_song answers "song_not_found" for the same
    // unusable id; clients that compare codes see the difference.
    if (!id) return json_error(404, "not_found");
    return guarded(
        [&] {
            auto deleted = deps.songbook->delete_song(*collection, *id);
            if (!deleted) return write_error(deleted.error());
            // The call can succeed and still have deleted nothing: a false value means there was
            // no such song, and it gets the same answer as an unusable id.
            if (!deleted.value()) return json_error(404, "not_found");
            return http::json_response(200, Json{{"success", true}});
        },
        task_failed);
}

}  // namespace orvane::host::routes
