/*
 * Installs a song collection from a multipart upload and removes an installed one. An import takes
 * an install slot, opens the form, gathers its fields into an ImportForm and hands them to the
 * songbook service, whose failure kinds are mapped to HTTP answers here. The file's bytes are not
 * copied into the form but viewed in the request body, so the request must stay alive until the
 * import is done. Service calls run inside guarded, which is also given the function that turns a
 * failure text into an answer.
 */
#include "host/routes/song_collection_routes.hpp"

#include "domain/shared/text.hpp"
#include "host/dto/songbook_json.hpp"
#include "host/routes/uploads.hpp"

namespace orvane::host::routes {

using app::songbook::DeleteError;
using app::songbook::ImportError;
using http::HttpRequest;
using http::HttpResponse;
using http::Json;

namespace {

HttpResponse invalid_multipart(const char* prefix, const http::MultipartError& error) {
    return bad_request("invalid_multipart", prefix + error.message);
}

// A text part that cannot be read becomes nullopt and the form goes on, whereas an unreadable
// "file" part refuses the whole form.
std::optional<std::string> text_of(const http::MultipartPart& part) {
    auto read = part.text();
    if (auto* text = std::get_if<std::string>(&read)) return std::move(*text);
    return std::nullopt;
}

}  // namespace

// Parts are taken in the order sent until next() yields an empty optional. A repeated field
// replaces the earlier one, even with nothing: a readable "collectionId" followed by an unreadable
// "code" leaves collection_id unset.
std::variant<ImportForm, HttpResponse> read_import_form(http::MultipartForm& form) {
    ImportForm out;
    for (;;) {
        auto next = form.next();
        if (auto* error = std::get_if<http::MultipartError>(&next))
            return invalid_multipart("Не удалось разобрать форму загрузки: ", *error);
        auto& part = std::get<std::optional<http::MultipartPart>>(next);
        if (!part) return out;
        const auto& name = part->name();
        if (name == "file") {
            auto bytes = part->bytes();
            if (auto* error = std::get_if<http::MultipartError>(&bytes))
                return invalid_multipart("Не удалось прочитать файл сборника: ", *error);
            // A form without a "file" part leaves both the name and the bytes unset; that is no
            // error at this stage.
            out.file_name = part->file_name();
            out.bytes = std::get<std::string_view>(bytes);
        } else if (name == "collectionId" || name == "code") {
            out.collection_id = text_of(*part);
        } else if (name == "overwrite") {
            auto text = text_of(*part);
            // The trimmed word may point into text, so text has to outlive the comparison. The
            // match is case-sensitive: " yes " sets the flag, "TRUE" does not, and a later
            // "overwrite" part with another word clears it again.
            auto word = text ? domain::trim_unicode(*text) : std::string_view();
            out.overwrite = text && (word == "1" || word == "yes" || word == "true");
        }
        // Any other part is passed over by the next call, read or not.
    }
}

// What error.message holds depends on the kind: the collection id for CollectionExists, but text
// to show as it is for InvalidCollectionId, InvalidModule and Io.
HttpResponse import_error(const ImportError& error) {
    switch (error.kind) {
        case ImportError::Kind::MissingFile:
            return bad_request("missing_file", "Приложите файл сборника в поле `file`");
        case ImportError::Kind::EmptyFile: return bad_request("empty_file", "Загруженный файл пуст");
        case ImportError::Kind::NotSqlite:
            return bad_request("not_a_songbook_module", "Файл не является сборником песен (.sng.sqlite3)");
        case ImportError::Kind::InvalidCollectionId: return bad_request("invalid_collection_id", error.message);
        case ImportError::Kind::CollectionExists:
            return conflict_response("collection_exists",
                                     Json{{"collectionId", error.message},
                                          {"message", "Сборник " + error.message + " уже установлен"}});
        case ImportError::Kind::InvalidModule: return bad_request("not_a_songbook_module", error.message);
        case ImportError::Kind::Io: return server_error(error.message);
        // Leaves the switch for the fixed text below, so the error's own message is not shown.
        // With no default label, a compiler that warns about switches can point out a newly added
        // kind.
        case ImportError::Kind::Unreadable: break;
    }
    return server_error("Сборник не читается, ничего не установлено");
}

HttpResponse import_collection(const SongsRouteDeps& deps, HttpRequest& request) {
    // Taken before the body is mapped and read, so the files held at once stay within the limit.
    auto slot = deps.install_slots->enter();
    auto opened = http::MultipartForm::open(request);
    // A form that cannot be opened is refused in plain text, unlike the JSON errors for a failure
    // while reading its parts.
    if (auto* refusal = std::get_if<std::string>(&opened)) return HttpResponse::text(400, *refusal);
    auto& form = std::get<http::MultipartForm>(opened);
    auto read = read_import_form(form);
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& fields = std::get<ImportForm>(read);
    // Takes the fields as they were sent, including a missing file; the checks behind MissingFile
    // and EmptyFile belong to the service.
    app::songbook::ImportRequest import{fields.file_name, fields.collection_id, fields.bytes, fields.overwrite};
    return guarded(
        [&] {
            auto installed = deps.songbook->import(import);
            if (!installed) return import_error(installed.error());
            const auto& collection = installed.value();
            // The collection's JSON is dumped and parsed again to become a Json value that can be
            // nested in this body.
            Json body{{"collection", Json::parse(dto::song_collection_json(collection).dump())},
                      {"message", "Сборник " + collection.title + " установлен"},
                      {"success", true}};
            return http::json_response(200, body);
        },
        [](const std::string& text) { return songs::json_error(500, text); });
}

HttpResponse delete_collection(const SongsRouteDeps& deps, HttpRequest& request) {
    auto raw = request.params.count("collectionId") ? request.params.at("collectionId") : std::string();
    // When path_param gives no value, the raw segment is passed on instead, so the service judges
    // the id and can answer InvalidId with a 400. Without the parameter at all the id is empty.
    auto id = songs::path_param(request, "collectionId").value_or(raw);
    return guarded(
        [&] {
            auto removed = deps.songbook->delete_collection(id);
            if (removed) {
                const auto& done = removed.value();
                return http::json_response(
                    200, Json{{"collectionId", done}, {"message", "Сборник " + done + " удалён"}, {"success", true}});
            }
            const auto& e = removed.error();
            switch (e.kind) {
                case DeleteError::Kind::InvalidId: return bad_request("invalid_collection_id", e.message);
                case DeleteError::Kind::NotFound:
                    return http::json_response(404, Json{{"collectionId", e.message},
                                                         {"error", "collection_not_found"},
                                                         {"message", "Сборник " + e.message + " не установлен"}});
                // Shares the 500 after the switch, which does carry the service's message.
                case DeleteError::Kind::Failed: break;
            }
            return server_error(e.message);
        },
        server_error);
}

}  // namespace orvane::host::routes
