/*
 * Answers the recording API by pairing the recording service, which keeps the list of takes, with
 * file helpers that find the file behind a take. Stream and download share one lookup that picks
 * the version to serve. Trim, rename and delete hold the `take_files` mutex while they work on
 * files, so none of them sees another's half-done move. Rename moves files first and changes the
 * list after, while delete takes the entry out of the list first and then removes the file.
 */
#include "host/routes/recording_routes.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <exception>
#include <system_error>

#include "domain/recording/naming.hpp"
#include "domain/shared/text.hpp"
#include "host/dto/recording.hpp"
#include "host/http/content_disposition.hpp"
#include "host/http/json_body.hpp"
#include "host/http/query_fields.hpp"
#include "host/routes/player_fs.hpp"
#include "infrastructure/audio/mime.hpp"
#include "infrastructure/fs/os_error.hpp"
#include "infrastructure/fs/utf8.hpp"
#include "infrastructure/recording/recording_files.hpp"
#include "infrastructure/storage/data_dirs.hpp"

namespace orvane::host::routes {

namespace {

using domain::recording::RecordingTrack;
using http::HttpRequest;
using http::HttpResponse;
using http::Json;
using http::OrderedJson;
namespace files = infra::recording;

constexpr const char* kBadRangeText = "Конец обрезки должен быть позже начала";
constexpr const char* kBlankNameText = "Имя записи не может быть пустым";
constexpr const char* kTrimTargetTaken =
    "Не удалось сохранить обрезку: the trimmed copy's name is another take's recording";

HttpResponse track_answer(const RecordingTrack& track) {
    return http::json_response(200, dto::recording_track_json(track));
}
HttpResponse track_not_found() { return http::json_response(404, Json{{"error", "track_not_found"}}); }
HttpResponse rename_failed(const std::string& text) {
    return http::json_response(500, Json{{"error", "rename_failed"}, {"message", text}});
}

// The extension of a file name as UTF-8 text without its dot; empty when there is none.
std::string extension_of(const std::filesystem::path& path) {
    // The size test covers both no extension and a lone dot. The letter case is kept: "a.WAV"
    // gives "WAV". Bytes that are not UTF-8 count as no extension, since the result goes into
    // names sent as text.
    auto ext = path.extension().native();
    if (ext.size() <= 1 || !infra::fs::is_valid_utf8(ext)) return {};
    return ext.substr(1);
}

// The version a stream or download serves: none when the query is unreadable (the refusal is
// in `refusal`), the take is unknown or has no file.
struct Served {
    std::optional<std::filesystem::path> path;
    std::optional<RecordingTrack> take;
    std::optional<HttpResponse> refusal;
};
// Callers test `refusal` first, then `path`. A path is set only once the take is found, so a
// caller that has a path may dereference `take` without a check.
Served served_version(const RecordingRouteDeps& deps, HttpRequest& request) {
    Served out;
    auto query = http::QueryFields::read(request.query, {"version"});
    if (auto* refused = std::get_if<HttpResponse>(&query)) {
        out.refusal = std::move(*refused);
        return out;
    }
    // Exactly "original" asks for the untrimmed recording; a missing key or any other value does
    // not.
    const bool original = std::get<http::QueryFields>(query).text("version") == std::optional<std::string>("original");
    out.take = deps.recording->track(request.params["id"]);
    if (!out.take) return out;
    out.path = files::resolve_recording_version(recordings_dir(deps), *out.take, deps.recording->tracks(), original);
    return out;
}

HttpResponse get_devices(const RecordingRouteDeps& deps) {
    OrderedJson list = OrderedJson::array();
    try {
        for (const auto& device : deps.recording->devices()) list.push_back(dto::recording_input_device_json(device));
    } catch (const std::exception&) {
        // Drops devices already added before the failure, so the answer is the full list or an
        // empty one, never a part of it.
        list = OrderedJson::array();
    }
    return http::json_response(200, list);
}

HttpResponse get_tracks(const RecordingRouteDeps& deps, HttpRequest& request) {
    // "service_date" is read, so that a repeated key is refused, and not used: the whole list.
    auto query = http::QueryFields::read(request.query, {"service_date"});
    if (auto* refused = std::get_if<HttpResponse>(&query)) return std::move(*refused);
    OrderedJson list = OrderedJson::array();
    for (const auto& track : deps.recording->tracks()) list.push_back(dto::recording_track_json(track));
    return http::json_response(200, list);
}

struct TrimRequest {
    std::string track_id;
    double in_point = 0;
    double out_point = 0;
};

// The three keys are required before any is read, and the outcome is tested once at the end. The
// optionals may be dereferenced only past that failed() check.
std::variant<TrimRequest, HttpResponse> read_trim_request(const Json& body) {
    if (!body.is_object()) return http::unprocessable("invalid type, expected struct TrimRequest");
    http::FieldReader fields(body);
    fields.require("trackId");
    fields.require("inPoint");
    fields.require("outPoint");
    auto id = fields.text("trackId");
    auto in = fields.number("inPoint");
    auto out = fields.number("outPoint");
    if (fields.failed()) return fields.failure();
    return TrimRequest{*id, *in, *out};
}

// Whether the trimmed copy of `source` would land on a file that a listed take plays from.
bool trim_target_is_a_recording(const RecordingRouteDeps& deps, const std::filesystem::path& dir,
                                const std::filesystem::path& source) {
    const auto target = domain::recording::trimmed_path_for(source);
    // One snapshot serves both the loop and the lookups, so the answer rests on a single state of
    // the list. A take without a file yields none, which equals no path.
    const auto listed = deps.recording->tracks();
    for (const auto& take : listed)
        if (files::resolve_recording_file(dir, take, listed) == target) return true;
    return false;
}

HttpResponse trim_track(const RecordingRouteDeps& deps, HttpRequest& request) {
    auto body = http::read_json_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&body)) return std::move(*refused);
    auto read = read_trim_request(std::get<Json>(body));
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    const auto& req = std::get<TrimRequest>(read);

    // Written as a negated "less than" so that NaN, for which every comparison is false, is
    // refused as well. Equal points such as 5 and 5 fail too. The finite tests catch what passes
    // the comparison, such as an out point of infinity. A negative in point is not refused here.
    if (!(req.in_point < req.out_point) || !std::isfinite(req.in_point) || !std::isfinite(req.out_point))
        return invalid_range_response();
    auto take = deps.recording->track(req.track_id);
    if (!take) return track_not_found();
    // Held until the handler returns, so that no rename or delete comes between the check of the
    // target name and the trim that writes it.
    std::lock_guard lock(*deps.take_files);
    const auto dir = recordings_dir(deps);
    // A trim always starts from the recording itself, never from an earlier trimmed copy.
    auto source = files::resolve_recording_version(dir, *take, deps.recording->tracks(), true);
    if (!source) return file_not_found_response();
    if (trim_target_is_a_recording(deps, dir, *source))
        return http::json_response(422, Json{{"error", "trim_failed"}, {"message", kTrimTargetTaken}});
    try {
        // The service reports expected failures as a value, answered by trim_error_response with
        // 404 or 422; an exception becomes a 500.
        auto trimmed = deps.recording->trim(req.track_id, *source, req.in_point, req.out_point);
        if (!trimmed) return trim_error_response(trimmed.error());
        return track_answer(*trimmed);
    } catch (const std::exception& e) {
        return http::json_response(500, Json{{"error", "trim_failed"}, {"message", e.what()}});
    }
}

HttpResponse stream_track(const RecordingRouteDeps& deps, HttpRequest& request) {
    auto served = served_version(deps, request);
    if (served.refusal) return std::move(*served.refusal);
    if (!served.path) return file_not_found_response();
    try {
        // The file may vanish after it was looked up; an exception from serving it answers 404, as
        // if it had not been found.
        return serve_file_response(*served.path, range_header(request));
    } catch (const std::exception&) {
        return file_not_found_response();
    }
}

// The offered ".mp3" name of the take, its extension made the served file's own, so that a
// saved file opens in the right program.
std::string download_name(const RecordingTrack& take, const std::filesystem::path& served) {
    auto name = domain::recording::offered_mp3_name(take.full_name);
    auto ext = extension_of(served);
    if (ext.empty()) return name;
    // Cuts the three letters "mp3" and keeps the dot: "Choir.mp3" served from a .wav file becomes
    // "Choir.wav". This relies on the offered name ending in "mp3".
    return name.substr(0, name.size() - 3) + ext;
}

HttpResponse download_track(const RecordingRouteDeps& deps, HttpRequest& request) {
    auto served = served_version(deps, request);
    if (served.refusal) return std::move(*served.refusal);
    if (!served.path) return file_not_found_response();
    // Opened first and examined through the descriptor, so type and size belong to the very file
    // that is sent, even if the path is renamed meanwhile. O_NONBLOCK keeps the open from waiting
    // on a FIFO that has no writer; the regular-file test then refuses it.
    auto fd = std::make_shared<infra::fs::UniqueFd>(::open(served.path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!*fd || ::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode)) return file_not_found_response();
    return download_response(download_name(*served.take, *served.path),
                             std::string(infra::audio::guess_audio_mime(*served.path)), std::move(fd),
                             static_cast<std::uint64_t>(st.st_size));
}

HttpResponse delete_track(const RecordingRouteDeps& deps, HttpRequest& request) {
    const auto id = request.params["id"];
    // The entry leaves the list first, so later requests no longer find the take while its file is
    // being removed. A second delete of the same id answers 404.
    auto removed = deps.recording->remove_track(id);
    if (!removed) return http::json_response(404, Json{{"error", "track_not_found"}, {"success", false}});
    try {
        std::lock_guard lock(*deps.take_files);
        // Only the recording goes; a trimmed copy beside it stays.
        if (auto file = files::resolve_recording_file(recordings_dir(deps), *removed, deps.recording->tracks())) {
            std::error_code ec;
            // With an error code the call does not throw on a failed removal, so the list is still
            // persisted below.
            std::filesystem::remove(*file, ec);
        }
        // Runs also when the take had no file; only an exception above skips it.
        deps.recording->persist();
    } catch (const std::exception&) {
        // The take is out of the list either way.
    }
    return http::json_response(200, Json{{"deletedId", id}, {"success", true}});
}

struct RenameRequest {
    std::string name;
};

// A blank name passes this reader: it is refused after trimming, with a 400 instead of the 422 for
// a body of the wrong shape.
std::variant<RenameRequest, HttpResponse> read_rename_request(const Json& body) {
    if (!body.is_object()) return http::unprocessable("invalid type, expected struct RenameRequest");
    http::FieldReader fields(body);
    fields.require("name");
    auto name = fields.text("name");
    if (fields.failed()) return fields.failure();
    return RenameRequest{*name};
}

// Moves the recording and its trimmed copy; the error text of the first move that failed, the
// recording moved back when its copy could not follow.
std::optional<std::string> move_take_files(const std::filesystem::path& current, const std::filesystem::path& target) {
    if (auto ec = files::move_without_replacing(current, target)) return infra::fs::os_error_text(ec);
    const auto companion = domain::recording::trimmed_path_for(current);
    if (!files::is_regular(companion)) return std::nullopt;
    // The copy's new name is derived from the recording's new name, so trimmed_path_for still
    // leads from one to the other after the move.
    if (auto ec = files::move_without_replacing(companion, domain::recording::trimmed_path_for(target))) {
        (void)files::move_without_replacing(target, current);
        return infra::fs::os_error_text(ec);
    }
    return std::nullopt;
}

// Files move before the list changes, so a failed move leaves the take listed under its old name.
// A take whose file is not found is still renamed in the list.
HttpResponse rename_track(const RecordingRouteDeps& deps, HttpRequest& request) {
    auto body = http::read_json_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&body)) return std::move(*refused);
    auto read = read_rename_request(std::get<Json>(body));
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    const auto id = request.params["id"];

    auto take = deps.recording->track(id);
    if (!take) return track_not_found();
    const std::string name(domain::trim_unicode(std::get<RenameRequest>(read).name));
    if (name.empty()) return http::json_response(400, Json{{"error", "invalid_name"}, {"message", kBlankNameText}});

    std::string full_name;
    try {
        std::lock_guard lock(*deps.take_files);
        const auto dir = recordings_dir(deps);
        auto current = files::resolve_recording_file(dir, *take, deps.recording->tracks());
        // The extension comes from the file on disk, else from the listed full name, else it is
        // "wav". With no file and a full name of "a.ogg" the new name gets "ogg".
        std::string ext = current ? extension_of(*current) : std::string();
        if (ext.empty()) ext = extension_of(take->full_name);
        if (ext.empty()) ext = "wav";
        const auto file_name = domain::recording::recording_file_name(take->service_date, name, ext, deps.clock->now_ms());
        const auto target = files::unique_rename_target(dir, file_name, current);
        // The list has to carry the name really chosen, which can differ from file_name when that
        // one is taken. A name that is not valid UTF-8 cannot go into the JSON answer, so the
        // composed one stands in.
        full_name = target.filename().native();
        if (!infra::fs::is_valid_utf8(full_name)) full_name = file_name;
        // When the target is the present path there is nothing to move, and just the list entry is
        // updated.
        if (current && *current != target)
            if (auto failed = move_take_files(*current, target)) return rename_failed(*failed);
    } catch (const std::exception& e) {
        return rename_failed(e.what());
    }
    // Reached only when the files were moved or no move was needed. The lock has been released by
    // now, and an empty result means the service no longer knows the take.
    auto renamed = deps.recording->rename_track(id, name, full_name);
    if (!renamed) return track_not_found();
    return track_answer(*renamed);
}

}  // namespace

// Worked out from the settings at each call, so a changed folder applies without a restart.
// Handlers that need it for several steps keep one result, so that a request stays within one
// folder.
std::filesystem::path recordings_dir(const RecordingRouteDeps& deps) {
    return infra::storage::resolve_media_dir(deps.data_dir, deps.host->settings().recordings_directory, "recordings");
}

HttpResponse invalid_range_response() {
    return http::json_response(400, Json{{"error", "invalid_range"}, {"message", kBadRangeText}});
}

// Only an unknown take answers 404; other kinds answer 422 with the service's own text.
HttpResponse trim_error_response(const domain::recording::TrimError& error) {
    if (error.kind == domain::recording::TrimError::Kind::NotFound) return track_not_found();
    return http::json_response(422, Json{{"error", "trim_failed"}, {"message", error.message}});
}

// The response shares ownership of the open descriptor, so the file stays readable while it is
// sent even if a delete unlinks it. `size` is the length measured after opening, sent from offset
// 0. "recording.mp3" is the fallback name.
HttpResponse download_response(const std::string& name, const std::string& content_type,
                               std::shared_ptr<infra::fs::UniqueFd> fd, std::uint64_t size) {
    HttpResponse res;
    res.status = 200;
    res.headers.add("Content-Type", content_type);
    res.headers.add("Content-Disposition", http::attachment_disposition(name, "recording.mp3"));
    res.file_body = http::FileBody{std::move(fd), 0, size};
    return res;
}

http::Router recording_router(RecordingRouteDeps deps) {
    // Moved once into a shared constant struct that the handlers capture by pointer; it lives as
    // long as any route that uses it.
    auto d = std::make_shared<const RecordingRouteDeps>(std::move(deps));
    http::Router router;
    router.add({"GET"}, "/api/v1/recording/devices", [d](HttpRequest&) { return get_devices(*d); });
    router.add({"GET"}, "/api/v1/recording/tracks", [d](HttpRequest& r) { return get_tracks(*d, r); });
    router.add({"POST"}, "/api/v1/recording/trim", [d](HttpRequest& r) { return trim_track(*d, r); });
    // The ":id" segment reaches the handlers as request.params["id"].
    router.add({"GET"}, "/api/v1/recording/tracks/:id/stream", [d](HttpRequest& r) { return stream_track(*d, r); });
    router.add({"GET"}, "/api/v1/recording/tracks/:id/download", [d](HttpRequest& r) { return download_track(*d, r); });
    add_recording_export_route(router, d);
    router.add({"DELETE"}, "/api/v1/recording/tracks/:id", [d](HttpRequest& r) { return delete_track(*d, r); });
    router.add({"PATCH"}, "/api/v1/recording/tracks/:id", [d](HttpRequest& r) { return rename_track(*d, r); });
    return router;
}

}  // namespace orvane::host::routes
