#include "host/routes/bible_modules.hpp"

#include <exception>

#include "domain/shared/text.hpp"
#include "host/http/json_body.hpp"
#include "host/http/multipart.hpp"
#include "host/http/url.hpp"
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
        case Kind::TooLarge: return bad_request("module_too_large", "Модуль больше допустимых 300 МБ");
        case Kind::InvalidArchive: return bad_request("invalid_archive", payload);
        case Kind::NotASqliteModule:
            return bad_request("not_a_sqlite_module", "Файл не является модулем Библии MyBible (SQLite)");
        case Kind::ModuleExists:
            return conflict_response("module_exists",
                                     Json{{"code", payload}, {"message", "Модуль " + payload + " уже установлен"}});
        case Kind::InvalidModule: return bad_request("not_a_sqlite_module", payload);
        case Kind::ModuleNotFound:
            return http::json_response(404, Json{{"error", "module_not_found"},
                                                 {"code", payload},
                                                 {"message", "Модуль " + payload + " не установлен"}});
        case Kind::StorageFailed: break;
    }
    return server_error(payload);
}

std::variant<std::string, http::HttpResponse> path_param(const http::HttpRequest& request, const std::string& name) {
    auto it = request.params.find(name);
    auto decoded = it == request.params.end() ? std::nullopt : http::percent_decode(it->second);
    if (!decoded) return http::HttpResponse::text(400, "Invalid URL: path segment is not valid UTF-8");
    return std::move(*decoded);
}

http::HttpResponse installed_response(const domain::scripture::Translation& translation) {
    Json record{{"code", translation.code},
                {"hasApocrypha", translation.has_apocrypha},
                {"isInstalled", true},
                {"language", translation.language},
                {"name", translation.name},
                {"shortName", translation.short_name}};
    return http::json_response(200, Json{{"message", "Модуль " + translation.code + " успешно установлен"},
                                         {"success", true},
                                         {"translation", std::move(record)}});
}

namespace {

using http::HttpRequest;
using http::HttpResponse;

struct UploadForm {
    std::optional<std::string_view> file;  // a view into the body; copied once, at the end
    std::optional<std::string> file_name;
    std::optional<std::string> code;
    bool overwrite = false;
};

bool is_yes(std::string_view text) {
    auto t = domain::trim_unicode(text);
    return t == "1" || t == "true" || t == "yes";
}

std::variant<UploadForm, HttpResponse> read_upload_form(http::MultipartForm& form) {
    UploadForm out;
    for (;;) {
        auto next = form.next();
        if (auto* e = std::get_if<http::MultipartError>(&next))
            return bad_request("invalid_multipart", "Не удалось разобрать форму загрузки: " + e->message);
        auto& part = std::get<std::optional<http::MultipartPart>>(next);
        if (!part) return out;
        if (part->name() == "file") {
            auto bytes = part->bytes();
            if (auto* e = std::get_if<http::MultipartError>(&bytes))
                return bad_request("invalid_multipart", "Не удалось прочитать файл модуля: " + e->message);
            out.file = std::get<std::string_view>(bytes);
            out.file_name = part->file_name();
        } else if (part->name() == "code") {
            auto text = part->text();
            if (auto* t = std::get_if<std::string>(&text)) out.code = std::move(*t);
            else out.code.reset();
        } else if (part->name() == "overwrite") {
            auto text = part->text();
            auto* t = std::get_if<std::string>(&text);
            out.overwrite = t && is_yes(*t);
        } else {
            (void)part->bytes();  // read to its end; a failure here is not this form's concern
        }
    }
}

HttpResponse upload_module(const app::scripture::ScriptureService& scripture, app::InstallSlots& slots,
                           HttpRequest& request) {
    // Taken before the field is copied, so at most that many modules are held in memory; the
    // others wait with their bodies on disk.
    auto slot = slots.enter();
    auto opened = http::MultipartForm::open(request);
    if (auto* refused = std::get_if<std::string>(&opened)) return HttpResponse::text(400, *refused);
    auto read = read_upload_form(std::get<http::MultipartForm>(opened));
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& form = std::get<UploadForm>(read);
    if (!form.file) return bad_request("missing_file", "Приложите файл модуля в поле `file`");
    try {
        app::scripture::UploadedModule upload{std::string(*form.file), std::move(form.file_name),
                                              std::move(form.code), form.overwrite};
        auto installed = scripture.install_upload(upload);
        if (!installed) return error_response(installed.error());
        return installed_response(*installed);
    } catch (const std::exception& e) {
        return server_error(e.what());
    }
}

HttpResponse delete_module(const app::scripture::ScriptureService& scripture, HttpRequest& request) {
    auto code = path_param(request, "code");
    if (auto* refused = std::get_if<HttpResponse>(&code)) return std::move(*refused);
    try {
        auto removed = scripture.remove_module(std::get<std::string>(code));
        if (!removed) return error_response(removed.error());
        return http::json_response(200, Json{{"code", *removed},
                                             {"message", "Модуль " + *removed + " удалён"},
                                             {"success", true}});
    } catch (const std::exception& e) {
        return server_error(e.what());
    }
}

}  // namespace

void add_module_routes(http::Router& router, std::shared_ptr<app::scripture::ScriptureService> scripture,
                       std::shared_ptr<app::InstallSlots> slots) {
    router.add(
        {"POST"}, "/api/v1/bible/modules/upload",
        [scripture, slots](HttpRequest& r) { return upload_module(*scripture, *slots, r); }, kModuleUploadBodyLimit);
    router.add({"DELETE"}, "/api/v1/bible/modules/:code",
               [scripture](HttpRequest& r) { return delete_module(*scripture, r); });
}

}  // namespace orvane::host::routes
