/*
 * Answers the render routes by passing them to the media service and writing its jobs as JSON. An
 * order is checked in steps, first the body, then the track, then the service's own acceptance,
 * and each step has its own refusal. Refusals built here share one shape with "success" false;
 * body errors are returned as read_semitones_body made them.
 */
#include "host/routes/player_render.hpp"

#include <algorithm>
#include <cstdint>

#include "host/dto/media.hpp"
#include "host/http/json_body.hpp"

namespace orvane::host::routes {

namespace {

using http::HttpRequest;
using http::HttpResponse;
using http::Json;
using http::OrderedJson;

HttpResponse render_error(unsigned status, const char* code, const std::string& message) {
    return http::json_response(status, Json{{"error", code}, {"message", message}, {"success", false}});
}

HttpResponse render_track(const PlayerRouteDeps& deps, HttpRequest& request) {
    auto read = read_semitones_body(request, "RenderOrderRequest");
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    const std::string id = request.params["id"];
    // Looked up here so that an unknown id is a 404; whatever request_render refuses afterwards is
    // a 400 with the service's text.
    const auto tracks = deps.media->tracks();
    if (std::none_of(tracks.begin(), tracks.end(), [&](const auto& t) { return t.id == id; }))
        return render_error(404, "track_not_found", "track " + id + " not found");

    // At this point the semitones are only known to fit 32 bits; this handler checks no pitch
    // range.
    app::media::RenderRequest order{id, deps.host->settings().audio_directory, std::get<std::int32_t>(read)};
    auto answer = deps.media->request_render(order);
    if (!answer) return render_error(400, "render_not_accepted", answer.error());
    OrderedJson out = OrderedJson::object();
    // An accepted order need not give a job: the service may name a track to reuse instead. The
    // keys tell the client which it was, "jobId" and "job" or "reuseTrackId" and "reuseTrack".
    if (const auto* job = std::get_if<domain::media::RenderJob>(&answer->answer)) {
        out["jobId"] = job->id;
        out["job"] = dto::player_render_job_json(*job);
    } else {
        const auto& track = std::get<domain::media::Track>(answer->answer);
        out["reuseTrackId"] = track.id;
        out["reuseTrack"] = dto::player_track_json(track);
    }
    return http::json_response(200, out);
}

}  // namespace

void add_player_render_routes(http::Router& router, std::shared_ptr<const PlayerRouteDeps> deps) {
    // On the pool: choosing the destination looks at the media folder and may create it.
    router.add({"POST"}, "/api/v1/player/tracks/:id/render", [deps](HttpRequest& r) { return render_track(*deps, r); });
    router.add_inline({"GET"}, "/api/v1/player/renders", [deps](HttpRequest&) {
        OrderedJson list = OrderedJson::array();
        for (const auto& job : deps->media->render_jobs()) list.push_back(dto::player_render_job_json(job));
        return http::json_response(200, list);
    });
    router.add_inline({"DELETE"}, "/api/v1/player/renders/:jobId", [deps](HttpRequest& r) {
        const std::string id = r.params["jobId"];
        // Any refusal to cancel is answered as a 404, with the service's text as the message.
        if (auto cancelled = deps->media->cancel_render(id); !cancelled)
            return render_error(404, "render_not_found", cancelled.error());
        return http::json_response(200, Json{{"jobId", id}, {"success", true}});
    });
}

}  // namespace orvane::host::routes
