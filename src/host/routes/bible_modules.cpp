/*
 * Maps each kind of scripture failure to a status, a stable error code and, for many kinds, a
 * message for the user. What the payload means depends on the kind: for an existing or missing
 * module it is the module code, elsewhere it is passed on as the message text.
 */
#include "host/routes/bible_modules.hpp"

#include "host/http/json_body.hpp"
#include "host/routes/uploads.hpp"

namespace orvane::host::routes {

using Kind = app::scripture::ScriptureError::Kind;
using http::Json;

http::HttpResponse error_response(const app::scripture::ScriptureError& error) {
    const auto& payload = error.payload;
    switch (error.kind) {
        case Kind::InvalidTranslation: return bad_request("invalid_translation", payload);
        case Kind::InvalidModuleCode: return bad_request("invalid_module_code", payload);
        case Kind::MissingDownloadUrl:
            return http::json_response(400, Json{{"error", "Missing required field: downloadUrl"}});
        case Kind::DownloadUrlNotAllowed:
            return http::json_response(400, Json{{"error", "download_url_not_allowed"},
                                                 {"message", "downloadUrl must be an http(s) URL without credentials"}});
        case Kind::EmptyFile: return bad_request("empty_file", "Загруженный файл пуст");
        // The size in this text is a literal, so a changed limit has to be changed here too.
        case Kind::TooLarge: return bad_request("module_too_large", "Модуль больше допустимых 300 МБ");
        case Kind::InvalidArchive: return bad_request("invalid_archive", payload);
        case Kind::NotASqliteModule:
            return bad_request("not_a_sqlite_module", "Файл не является модулем Библии MyBible (SQLite)");
        case Kind::ModuleExists:
            // The code is sent both as a field of its own and inside the message, so a client need
            // not parse the sentence.
            return conflict_response("module_exists",
                                     Json{{"code", payload}, {"message", "Модуль " + payload + " уже установлен"}});
        // Shares its error code with NotASqliteModule; the message tells the two apart, here taken
        // from the payload.
        case Kind::InvalidModule: return bad_request("not_a_sqlite_module", payload);
        case Kind::ModuleNotFound:
            return http::json_response(404, Json{{"error", "module_not_found"},
                                                 {"code", payload},
                                                 {"message", "Модуль " + payload + " не установлен"}});
        // Leaves the switch for the server error below, which reports the payload.
        case Kind::StorageFailed: break;
    }
    return server_error(payload);
}

}  // namespace orvane::host::routes
