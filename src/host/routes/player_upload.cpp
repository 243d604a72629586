/*
 * Turns one upload request into a stored track in two phases. First the reader for the content
 * type gathers the name, details and bytes into an UploadParts; then upload_track checks the
 * extension and hands the request to the media service. Both readers give back either the parts or
 * a finished error answer, so a refusal ends the request before the service is called. The audio
 * travels as a view, not a copy, so whatever holds it has to outlive the service call.
 */
#include "host/routes/player_upload.hpp"

#include <charconv>
#include <cmath>
#include <exception>
#include <string>
#include <variant>

#include "domain/media/track.hpp"
#include "domain/shared/text.hpp"
#include "host/dto/media.hpp"
#include "host/http/json_body.hpp"
#include "host/http/multipart.hpp"
#include "infrastructure/fs/mapped_file.hpp"
#include "infrastructure/fs/path_safety.hpp"

namespace orvane::host::routes {

namespace {

using http::HttpRequest;
using http::HttpResponse;
using http::Json;

// Counted in bytes after "%20" is decoded and the ends are trimmed: a name of two-byte Cyrillic
// letters fits 127 of them (254 bytes).
constexpr std::size_t kMaxNameBytes = 255;

HttpResponse error_response(unsigned status, const std::string& code, const std::optional<std::string>& message) {
    Json body{{"error", code}, {"success", false}};
    if (message) body["message"] = *message;
    return http::json_response(status, body);
}

HttpResponse invalid_file_name() { return error_response(400, "invalid_file_name", std::nullopt); }

// Stores a text that is not blank, untrimmed; anything else leaves the slot as it was.
void set_text(std::optional<std::string>& slot, const std::variant<std::string, http::MultipartError>& read) {
    // A read error counts as no value here, so it does not refuse the upload. When a field
    // repeats, the last text that is not blank wins.
    if (const auto* text = std::get_if<std::string>(&read); text && !domain::is_blank(*text)) slot = *text;
}

std::string trimmed(std::string_view text) { return std::string(domain::trim_unicode(text)); }

// A duration in seconds, a decimal number with an optional sign: finite and above 0, else none.
std::optional<double> parse_duration(const std::string& text) {
    auto t = trimmed(text);
    std::string_view digits = t;
    // std::from_chars takes a minus but no plus, so the plus is dropped by hand: "+12.5" gives
    // 12.5, while "+-5" parses as -5 and fails the test for a positive value.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Checking `end` refuses trailing text such as "12s". from_chars also reads "inf" and "nan" as
    // numbers, which is why the finite test is needed.
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

HttpResponse raw_too_large() {
    return error_response(413, "upload_too_large",
                          "тело загрузки больше " + std::to_string(kRawTrackUploadLimit >> 20) + " МиБ или оборвано");
}

// What a request carries, read before anything is written. `request.bytes` views the body that
// `form` or `mapping` holds.
struct UploadParts {
    app::media::UploadRequest request;
    std::optional<http::MultipartForm> form;
    // Set when a raw body lies in a file; a raw body in memory is viewed straight from the HTTP
    // request and sets neither holder.
    std::optional<infra::fs::MappedFile> mapping;
};

// Parts may come in any order, and a later file name or content replaces an earlier one. A bad
// detail field is skipped, but a bad file name or unreadable content refuses the whole upload.
std::variant<UploadParts, HttpResponse> read_multipart(const HttpRequest& http_request) {
    auto opened = http::MultipartForm::open(http_request);
    if (auto* refusal = std::get_if<std::string>(&opened)) return error_response(400, "invalid_multipart", *refusal);
    UploadParts parts;
    // Moved in before the loop because req.bytes will view data reached through this form. The
    // struct is moved again on return, so the form has to keep that data in place when moved.
    auto& form = parts.form.emplace(std::move(std::get<http::MultipartForm>(opened)));
    auto& req = parts.request;
    for (;;) {
        auto next = form.next();
        if (auto* error = std::get_if<http::MultipartError>(&next))
            return error_response(error->too_large ? 413 : 400, "multipart_error", error->message);
        auto& part = std::get<std::optional<http::MultipartPart>>(next);
        if (!part) break;
        // The file name is taken from whichever part carries one, whatever its field is called,
        // and even when its content is empty.
        if (part->file_name() && !domain::is_blank(*part->file_name())) {
            auto name = sanitize_upload_name(*part->file_name());
            if (!name) return invalid_file_name();
            req.file_name = *name;
        }
        const std::string field = part->name().value_or("");
        if (part->name() && (field == "title" || field == "artist" || field == "category")) {
            set_text(field == "title" ? req.title : field == "artist" ? req.artist : req.category, part->text());
        } else if (part->name() && field == "duration") {
            auto read = part->text();
            if (auto* text = std::get_if<std::string>(&read))
                if (auto d = parse_duration(*text)) req.duration = d;
        } else if (part->name() && (field == "linkedSongId" || field == "linked_song_id")) {
            auto read = part->text();
            if (auto* text = std::get_if<std::string>(&read); text && !trimmed(*text).empty())
                req.linked_song_id = trimmed(*text);
        } else {
            // A part under any other field name, or none, is taken as the file content. An empty
            // one leaves the bytes found earlier as they were.
            auto bytes = part->bytes();
            if (auto* error = std::get_if<http::MultipartError>(&bytes))
                return error_response(error->too_large ? 413 : 400, "upload_read_failed", error->message);
            auto content = std::get<std::string_view>(bytes);
            if (!content.empty()) req.bytes = content;
        }
    }
    // Derived after the loop, once the last file name is known.
    req.id = domain::media::stable_track_id(req.file_name);
    req.remember = true;
    return parts;
}

// The name comes from the query under one of three equal keys, the last one winning:
// "a=1&name=x%20y.mp3" skips the first pair and gives "x y.mp3". Escapes other than "%20" are kept
// as written.
std::variant<UploadParts, HttpResponse> read_raw(const HttpRequest& http_request) {
    UploadParts parts;
    auto& req = parts.request;
    std::string_view query = http_request.query;
    while (true) {
        auto amp = query.find('&');
        auto pair = query.substr(0, amp);
        if (auto eq = pair.find('='); eq != std::string_view::npos) {
            auto key = pair.substr(0, eq);
            if (key == "filename" || key == "title" || key == "name") {
                auto name = sanitize_upload_name(pair.substr(eq + 1));
                if (!name) return invalid_file_name();
                req.file_name = *name;
            }
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    // The route lets bodies of up to 100 MiB through, so a raw one between 50 and 100 MiB is
    // refused here, before it is mapped.
    if (http_request.body_error != http::BodyError::None || http_request.body_size() > kRawTrackUploadLimit)
        return raw_too_large();
    if (http_request.body_file) {
        auto mapped = infra::fs::MappedFile::open(*http_request.body_file);
        if (!mapped) return raw_too_large();  // the body cannot be read back
        parts.mapping.emplace(std::move(mapped.value()));
        req.bytes = parts.mapping->bytes();
    } else {
        req.bytes = http_request.body;
    }
    // Raw uploads share this one id, unlike form uploads, whose id follows from the file name.
    req.id = kRawUploadTrackId;
    req.remember = false;
    return parts;
}

// Chooses the reader: a missing Content-Type reads as empty and so means a raw body.
bool is_multipart(const HttpRequest& request) {
    auto type = request.headers.get("Content-Type").value_or("");
    for (unsigned char c : type)
        if (c < 32 || c > 126) return false;  // not visible ASCII: no content type at all
    return type.starts_with("multipart/form-data");
}

HttpResponse upload_track(const PlayerRouteDeps& deps, HttpRequest& request) {
    auto read = is_multipart(request) ? read_multipart(request) : read_raw(request);
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& parts = std::get<UploadParts>(read);
    // Nothing but audio is ever written into the media folder ("settings.json", ".bashrc").
    if (!domain::media::has_audio_extension(parts.request.file_name)) return invalid_file_name();
    // Read from the settings at each upload, so a changed folder applies from the next one.
    parts.request.audio_directory = deps.host->settings().audio_directory;
    try {
        auto stored = deps.media->upload_track(parts.request);
        if (!stored) return error_response(500, "write_failed", stored.error());
        return http::json_response(201, Json{{"success", true},
                                             {"track", dto::player_track_value(*stored)},
                                             {"trackId", stored->id}});
    } catch (const std::exception& e) {
        return error_response(500, "write_failed", std::string(e.what()));
    }
}

}  // namespace

std::optional<std::string> sanitize_upload_name(std::string_view text) {
    std::string spaced;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Near the end substr gives fewer than three characters, which cannot match. On a match
        // `i` moves by 2 here and by 1 in the loop, passing the whole escape.
        if (text.substr(i, 3) == "%20") {
            spaced += ' ';
            i += 2;
        } else {
            spaced += text[i];
        }
    }
    auto name = std::string(domain::trim_unicode(spaced));
    if (name.size() > kMaxNameBytes || !infra::fs::is_safe_file_name(name)) return std::nullopt;
    return name;
}

// The handler's copy of the shared pointer keeps the dependencies alive as long as the route.
void add_player_upload_route(http::Router& router, std::shared_ptr<const PlayerRouteDeps> deps) {
    router.add({"POST"}, "/api/v1/player/tracks/upload", [deps](HttpRequest& r) { return upload_track(*deps, r); },
               kTrackUploadLimit);
}

}  // namespace orvane::host::routes
