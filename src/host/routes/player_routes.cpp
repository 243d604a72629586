/*
 * Builds the player's router and answers its track, state, control, pitch and device requests from
 * one media service. player_router puts the dependencies into one shared constant object, which
 * the handlers and the functions adding the upload, file and render routes all use. Bodies are
 * read and refused first, then turned into service calls. A play or control call that throws is
 * replaced by the service's snapshot, so the client still gets an answer. The audio directory is
 * taken from the settings when a request needs it, so a change counts from the next request.
 */
#include "host/routes/player_routes.hpp"

#include <cstdint>
#include <exception>
#include <limits>
#include <system_error>

#include "domain/shared/text.hpp"
#include "host/dto/media.hpp"
#include "host/http/json_body.hpp"
#include "host/routes/player_fs.hpp"
#include "host/routes/player_render.hpp"
#include "host/routes/player_upload.hpp"
#include "infrastructure/fs/path_safety.hpp"
#include "infrastructure/storage/data_dirs.hpp"

namespace orvane::host::routes {

namespace {

using app::media::PlayerAction;
using domain::media::PlaybackState;
using http::HttpRequest;
using http::HttpResponse;
using http::Json;
using http::OrderedJson;

HttpResponse state_answer(const PlaybackState& state) { return http::json_response(200, dto::player_state_json(state)); }

// The body of POST /api/v1/player/control.
struct ControlRequest {
    std::string action;
    // Used by "play" and "seek"; a seek without it moves nothing.
    std::optional<double> position;
    std::optional<double> volume;
    std::optional<std::string> track_id;
    std::optional<std::string> device_id;
};

// A key that may come under either of two names; both given is a duplicate, as a key twice is.
std::optional<std::string> aliased_text(http::FieldReader& fields, const Json& body, const char* name,
                                        const char* alias, std::optional<std::string>& duplicate) {
    // Both names present is noted rather than refused here, so the caller can go on reading and
    // refuse once at the end. The first field found doubled keeps its place in the message.
    if (body.contains(name) && body.contains(alias)) {
        if (!duplicate) duplicate = name;
        return std::nullopt;
    }
    return body.contains(name) ? fields.text(name) : fields.text(alias);
}

std::variant<ControlRequest, HttpResponse> read_control_request(const Json& body) {
    if (!body.is_object()) return http::unprocessable("invalid type, expected struct PlayerControlRequest");
    http::FieldReader fields(body);
    fields.require("action");
    ControlRequest req;
    std::optional<std::string> duplicate;
    auto action = fields.text("action");
    req.position = fields.number("position");
    req.volume = fields.number("volume");
    req.track_id = aliased_text(fields, body, "track_id", "trackId", duplicate);
    req.device_id = aliased_text(fields, body, "device_id", "deviceId", duplicate);
    // Reported ahead of type errors, although the fields have been read by now.
    if (duplicate) return http::unprocessable("duplicate field `" + *duplicate + "`");
    if (fields.failed()) return fields.failure();
    // Dereferenced only here, after failed() has ruled out a missing or wrongly typed "action".
    req.action = *action;
    return req;
}

HttpResponse control_player(const PlayerRouteDeps& deps, HttpRequest& request) {
    auto body = http::read_json_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&body)) return std::move(*refused);
    auto read = read_control_request(std::get<Json>(body));
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& req = std::get<ControlRequest>(read);

    const auto action = domain::unicode_lower(req.action);
    // Play returns early because its request already carries the position, volume, track and
    // device; going on would send the volume a second time.
    if (action == "play") {
        app::media::PlayRequest play{req.position, req.volume, deps.host->settings().audio_directory, req.track_id,
                                     req.device_id};
        return state_answer(play_step(*deps.media, play));
    }
    // Collects at most one action plus the volume. An unknown name, a seek without a position or a
    // device change without an id adds nothing and is not refused: {"action": "seek", "volume":
    // 0.5} reaches the service as a volume change alone.
    std::vector<PlayerAction> actions;
    if (action == "stop") actions.push_back({PlayerAction::Stop{}});
    else if (action == "seek" && req.position) actions.push_back({PlayerAction::Seek{*req.position}});
    else if (action == "pause") actions.push_back({PlayerAction::Pause{}});
    else if ((action == "set_output_device" || action == "set_device") && req.device_id && !req.device_id->empty())
        actions.push_back({PlayerAction::SetDevice{*req.device_id}});
    // Every action but play also takes the volume along.
    if (req.volume) actions.push_back({PlayerAction::SetVolume{domain::media::Volume::make(*req.volume).value()}});
    return state_answer(control_step(*deps.media, actions));
}

HttpResponse set_pitch(const PlayerRouteDeps& deps, HttpRequest& request) {
    auto read = read_semitones_body(request, "PlayerPitchRequest");
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto pitch = domain::media::Pitch::make(std::get<std::int32_t>(read));
    // An integer beyond 32 bits, such as 3000000000, was already refused with 422 by
    // read_semitones_body; one that fits but is no valid pitch, such as 7, is a 400.
    if (!pitch)
        return http::json_response(
            400, Json{{"error", "invalid_pitch_range"}, {"message", "Pitch must be between -6 and +6"}});
    control_step(*deps.media, {{PlayerAction::SetPitch{pitch->semitones()}}});
    return http::json_response(200, Json{{"pitch", pitch->semitones()}, {"success", true}});
}

HttpResponse delete_track(const PlayerRouteDeps& deps, HttpRequest& request) {
    const auto id = request.params["id"];
    auto removed = deps.media->remove_track(id);
    if (!removed) return http::json_response(404, Json{{"error", "track_not_found"}, {"success", false}});
    const auto& name = removed->track.file_name;
    // The file goes only when the service reports it unused. The stored name must also pass the
    // file name check, because it is joined to the media folder to form the path that is deleted.
    if (removed->file_unused && !name.empty() && infra::fs::is_safe_file_name(name)) {
        try {
            auto path = player_media_dir(deps) / name;
            std::error_code ec;
            // The error_code forms report failure without throwing, so a file that cannot be
            // removed does not keep the override call below from running.
            if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
            if (deps.storage) (void)deps.storage->set_track_override(name, std::nullopt);
        } catch (const std::exception&) {
            // The track is out of the list; a file that could not go stays behind.
        }
    }
    // Has its own try, so it runs whether or not the file step threw. Its failure does not change
    // the answer, as the track has already left the list.
    try {
        (void)deps.media->release_track(id);
    } catch (const std::exception&) {
    }
    return http::json_response(200, Json{{"deletedId", id}, {"success", true}});
}

HttpResponse get_devices(const PlayerRouteDeps& deps) {
    OrderedJson list = OrderedJson::array();
    try {
        for (const auto& device : deps.media->devices()) list.push_back(dto::audio_device_json(device));
    } catch (const std::exception&) {
        // Drops a half-filled list when the service throws partway; the answer is then an empty
        // array with 200.
        list = OrderedJson::array();
    }
    return http::json_response(200, list);
}

}  // namespace

// Shared by the pitch and the render routes; record only names the expected struct in the error
// text.
std::variant<std::int32_t, http::HttpResponse> read_semitones_body(const HttpRequest& request, const char* record) {
    auto body = http::read_json_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&body)) return std::move(*refused);
    const Json& object = std::get<Json>(body);
    if (!object.is_object()) return http::unprocessable(std::string("invalid type, expected struct ") + record);
    http::FieldReader fields(object);
    fields.require("semitones");
    auto semitones = fields.integer("semitones");
    if (fields.failed()) return fields.failure();
    // Checked on the wider integer before the cast, which would otherwise change the value:
    // 3000000000 exceeds 2147483647 and is refused, while -2147483648 passes.
    if (*semitones < std::numeric_limits<std::int32_t>::min() || *semitones > std::numeric_limits<std::int32_t>::max())
        return http::unprocessable("semitones: invalid value: integer `" + std::to_string(*semitones) +
                                   "`, expected i32");
    return static_cast<std::int32_t>(*semitones);
}

// Resolved anew at each call, so callers should take the folder once per request and not keep it
// across settings changes.
std::filesystem::path player_media_dir(const PlayerRouteDeps& deps) {
    return infra::storage::resolve_media_dir(deps.data_dir, deps.host->settings().audio_directory, "audio");
}

PlaybackState play_step(app::media::MediaService& media, const app::media::PlayRequest& request) {
    try {
        return media.play(request);
    } catch (const std::exception&) {
        return media.snapshot();
    }
}

// The snapshot stands in for the state the call would have returned, so a caller cannot tell from
// the result that the actions failed.
PlaybackState control_step(app::media::MediaService& media, const std::vector<PlayerAction>& actions) {
    try {
        return media.control(actions);
    } catch (const std::exception&) {
        return media.snapshot();
    }
}

http::Router player_router(PlayerRouteDeps deps) {
    auto d = std::make_shared<const PlayerRouteDeps>(std::move(deps));
    http::Router router;
    router.add({"GET"}, "/api/v1/player/tracks", [d](HttpRequest&) {
        OrderedJson list = OrderedJson::array();
        for (const auto& track : d->media->tracks()) list.push_back(dto::player_track_json(track));
        return http::json_response(200, list);
    });
    router.add({"DELETE"}, "/api/v1/player/tracks/:id", [d](HttpRequest& r) { return delete_track(*d, r); });
    add_player_upload_route(router, d);
    add_player_fs_routes(router, d);
    router.add({"GET"}, "/api/v1/player/state", [d](HttpRequest&) {
        try {
            return state_answer(d->media->playback());
        } catch (const std::exception&) {
            return state_answer(d->media->snapshot());
        }
    });
    router.add({"POST"}, "/api/v1/player/control", [d](HttpRequest& r) { return control_player(*d, r); });
    router.add({"POST"}, "/api/v1/player/pitch", [d](HttpRequest& r) { return set_pitch(*d, r); });
    router.add({"GET"}, "/api/v1/player/devices", [d](HttpRequest&) { return get_devices(*d); });
    add_player_render_routes(router, d);
    return router;
}

}  // namespace orvane::host::routes
