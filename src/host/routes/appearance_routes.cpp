/*
 * Serves the background and font endpoints: listing, upload, file delivery and deletion. Templates
 * over the service type carry the parts both asset kinds share, while a pair of text tables gives
 * each kind its own error wording. An upload is first read into an UploadForm, whose byte view
 * goes to the service while the form is still alive. Errors the services return are mapped by kind
 * to a status, and exceptions from uploads and deletions become a plain 500.
 */
#include "host/routes/appearance_routes.hpp"

#include <fcntl.h>

#include <exception>

#include "domain/host/text.hpp"
#include "domain/shared/text.hpp"
#include "host/auth/auth.hpp"
#include "host/http/json_body.hpp"
#include "host/http/url.hpp"
#include "infrastructure/fs/path_safety.hpp"

namespace orvane::host::routes {

namespace {

using domain::appearance::AppearanceError;
using domain::appearance::Background;
using domain::appearance::FontFace;
using http::HttpRequest;
using http::HttpResponse;
using http::Json;
using http::OrderedJson;

// The age is in seconds: 365 days of 86400. A browser may reuse its copy that long without asking,
// so changed content needs a new file name to be seen.
constexpr std::string_view kYearOfCaching = "public, max-age=31536000";

// The wording for one asset kind. Passing it to error_reply keeps the statuses the same for
// backgrounds and fonts.
struct ErrorTexts {
    const char* empty;
    const char* unsupported;
    const char* not_found;
};

constexpr ErrorTexts kBackgroundTexts = {
    "Файл фона не передан или пуст",
    "Неподдерживаемый формат файла. Разрешены изображения (JPG, PNG, WebP, GIF) и видео (MP4, WebM).",
    "Фон не найден",
};

constexpr ErrorTexts kFontTexts = {
    "Файл шрифта не передан или пуст",
    "Неподдерживаемый формат файла. Разрешены шрифты TTF, OTF и WOFF2.",
    "Шрифт не найден",
};

HttpResponse error_reply(const AppearanceError& error, const ErrorTexts& texts) {
    using Kind = AppearanceError::Kind;
    // Storage leaves the switch for the 500 below, which carries the service's own message, unlike
    // internal_error. The other kinds are answered with 400 or 404 and a fixed text.
    switch (error.kind) {
        case Kind::Empty: return http::json_response(400, Json{{"error", texts.empty}});
        case Kind::Unsupported: return http::json_response(400, Json{{"error", texts.unsupported}});
        case Kind::NotFound: return http::json_response(404, Json{{"error", texts.not_found}});
        case Kind::Storage: break;
    }
    return http::json_response(500, Json{{"error", error.message}});
}

// A service call that threw: the reply carries no message.
HttpResponse internal_error() { return http::json_response(500, Json{{"error", "internal_error"}}); }

HttpResponse undecodable_segment() {
    return HttpResponse::text(400, "Invalid URL: path segment is not valid UTF-8");
}

// With OrderedJson the keys appear in the order assigned here, as the list replies use it; with
// Json, used for the upload reply, they are sorted.
template <class J>
J background_json(const Background& b) {
    J o = J::object();
    o["id"] = b.id;
    o["name"] = b.name;
    o["type"] = std::string(domain::appearance::kind_text(b.kind));
    o["value"] = b.value;
    return o;
}

template <class J>
J font_json(const FontFace& f) {
    J o = J::object();
    o["id"] = f.id;
    o["name"] = f.name;
    o["family"] = f.family;
    o["url"] = f.url;
    return o;
}

HttpResponse deleted(const std::string& id) { return http::json_response(200, Json{{"id", id}, {"success", true}}); }

// A stored file from disk, or the plain-text refusals of the file routes.
template <class Service, class ContentType>
HttpResponse stored_file(const Service& service, const HttpRequest& request, std::string_view missing,
                         ContentType content_type) {
    // The name is checked after decoding because "%2F" becomes a slash only then: "..%2Fa" has to
    // be judged as "../a".
    auto name = http::percent_decode(request.params.at("filename"));
    if (!name) return undecodable_segment();
    if (!infra::fs::is_safe_file_name(*name)) return HttpResponse::text(400, "Invalid filename");
    // Stays null when open_file throws, so a failed read and a missing file share the 404 below.
    std::shared_ptr<const app::OpenedFile> file;
    try {
        file = service.open_file(*name);
    } catch (const std::exception&) {
        // A read that fails answers as a missing file.
    }
    if (!file) return HttpResponse::text(404, std::string(missing));
    // The response owns a descriptor of its own, sent after this handler has returned.
    auto fd = std::make_shared<infra::fs::UniqueFd>(::fcntl(file->descriptor(), F_DUPFD_CLOEXEC, 0));
    // Duplicating fails when the process has run out of descriptors, for instance; this also
    // answers as a missing file.
    if (!*fd) return HttpResponse::text(404, std::string(missing));
    HttpResponse res;
    res.status = 200;
    res.headers.set("Content-Type", std::string(content_type(*name)));
    res.headers.set("Cache-Control", std::string(kYearOfCaching));
    res.headers.set("Content-Security-Policy", std::string(kStoredFilePolicy));
    // Makes the browser keep to the Content-Type above instead of guessing another type from the
    // bytes.
    res.headers.set("X-Content-Type-Options", "nosniff");
    // The range starts at 0 and covers the size recorded when the file was opened. The shared
    // descriptor stays open for as long as the response holds it.
    res.file_body = http::FileBody{std::move(fd), 0, file->size()};
    return res;
}

// Deletes by the decoded id for either service. A returned error is worded with the caller's
// texts, while an exception gives the 500 without a message.
template <class Service>
HttpResponse delete_entry(Service& service, const HttpRequest& request, const ErrorTexts& texts) {
    auto id = http::percent_decode(request.params.at("id"));
    if (!id) return undecodable_segment();
    try {
        auto removed = service.remove(*id);
        if (!removed) return error_reply(removed.error(), texts);
    } catch (const std::exception&) {
        return internal_error();
    }
    return deleted(*id);
}

HttpResponse get_backgrounds(const AssetRouteDeps& deps) {
    auto list = OrderedJson::array();
    for (const auto& b : deps.backgrounds->backgrounds()) list.push_back(background_json<OrderedJson>(b));
    return http::json_response(200, list);
}

HttpResponse upload_background(const AssetRouteDeps& deps, const HttpRequest& request) {
    // A request that is not a form upload still gets a 201: the service adds its demo entry and
    // that is what is reported.
    if (!is_form_upload(request)) return created(deps.backgrounds->add_legacy_demo());
    // form.bytes is a view that depends on form.form, so this local has to live until the upload
    // call has returned.
    auto form = read_upload_form(request);
    try {
        auto uploaded = deps.backgrounds->upload(form.file_name, form.content_type, form.bytes, form.display_name);
        if (!uploaded) return appearance_error_response(uploaded.error());
        return created(*uploaded);
    } catch (const std::exception&) {
        return internal_error();
    }
}

HttpResponse get_fonts(const AssetRouteDeps& deps) {
    auto list = OrderedJson::array();
    for (const auto& f : deps.fonts->fonts()) list.push_back(font_json<OrderedJson>(f));
    return http::json_response(200, list);
}

HttpResponse upload_font(const AssetRouteDeps& deps, const HttpRequest& request) {
    // Fonts have no demo entry to fall back on, so a request without a form is answered as an
    // empty upload, with 400.
    if (!is_form_upload(request)) return font_error_response(AppearanceError::empty());
    auto form = read_upload_form(request);
    try {
        auto uploaded = deps.fonts->upload(form.file_name, form.bytes, form.display_name);
        if (!uploaded) return font_error_response(uploaded.error());
        return http::json_response(201, Json{{"font", font_json<Json>(*uploaded)}, {"success", true}});
    } catch (const std::exception&) {
        return internal_error();
    }
}

}  // namespace

HttpResponse created(const Background& background) {
    return http::json_response(201, Json{{"background", background_json<Json>(background)}, {"success", true}});
}

HttpResponse appearance_error_response(const AppearanceError& error) { return error_reply(error, kBackgroundTexts); }

HttpResponse font_error_response(const AppearanceError& error) { return error_reply(error, kFontTexts); }

bool is_form_upload(const HttpRequest& request) {
    // Only the beginning is compared, because the header goes on with parameters such as the
    // boundary.
    auto type = auth::visible_header(request.headers, "Content-Type");
    return type && type->starts_with("multipart/form-data");
}

UploadForm read_upload_form(const HttpRequest& request) {
    UploadForm out;
    // On failure the result is returned with empty bytes and no file name, so callers see no
    // separate error for a form that cannot be opened.
    auto opened = http::MultipartForm::open(request);
    auto* form = std::get_if<http::MultipartForm>(&opened);
    if (!form) return out;
    // The form is moved to its final owner before any part is read, because the byte view stored
    // below must not outlive it.
    out.form.emplace(std::move(*form));
    for (;;) {
        auto next = out.form->next();
        auto* part = std::get_if<std::optional<http::MultipartPart>>(&next);
        // A null part means next() reported an error; an empty optional means the form has ended.
        // Both stop the loop, and what was read so far is kept.
        if (!part || !*part) break;
        const auto& p = **part;
        if (p.name() == "name") {
            // A blank or unreadable name leaves an earlier one in place. The continue below keeps
            // this part away from the file fields, even if it carries a file name of its own.
            auto text = p.text();
            if (auto* t = std::get_if<std::string>(&text); t && !domain::is_blank(*t))
                out.display_name = std::string(domain::trim_unicode(*t));
            continue;
        }
        // File names arrive as raw header bytes; stored names and the index need UTF-8.
        if (p.file_name() && !domain::is_blank(*p.file_name())) out.file_name = domain::host::lossy_utf8(*p.file_name());
        if (p.content_type()) out.content_type = p.content_type();
        auto bytes = p.bytes();
        // Empty parts do not replace earlier bytes. A filled part "a.png" followed by an empty
        // part "b.png" gives the name "b.png" with the bytes of the first.
        if (auto* b = std::get_if<std::string_view>(&bytes); b && !b->empty()) out.bytes = *b;
    }
    return out;
}

// Each handler copies deps, so its shared pointers keep both services alive as long as the router
// holds the handlers.
http::Router asset_router(AssetRouteDeps deps) {
    http::Router router;
    router.add({"GET"}, "/api/v1/assets/backgrounds", [deps](HttpRequest&) { return get_backgrounds(deps); });
    // The last argument raises the body limit for this route; the font upload below passes none
    // and gets the router's default.
    router.add(
        {"POST"}, "/api/v1/assets/backgrounds/upload",
        [deps](HttpRequest& request) { return upload_background(deps, request); }, kBackgroundUploadLimit);
    router.add({"GET"}, "/api/v1/assets/backgrounds/file/:filename", [deps](HttpRequest& request) {
        return stored_file(*deps.backgrounds, request, "Background file not found", domain::appearance::content_type_for);
    });
    router.add({"DELETE"}, "/api/v1/assets/backgrounds/:id",
               [deps](HttpRequest& request) { return delete_entry(*deps.backgrounds, request, kBackgroundTexts); });
    router.add({"GET"}, "/api/v1/assets/fonts", [deps](HttpRequest&) { return get_fonts(deps); });
    router.add({"POST"}, "/api/v1/assets/fonts/upload",
               [deps](HttpRequest& request) { return upload_font(deps, request); });
    router.add({"GET"}, "/api/v1/assets/fonts/file/:filename", [deps](HttpRequest& request) {
        return stored_file(*deps.fonts, request, "Font file not found", domain::appearance::font_content_type);
    });
    router.add({"DELETE"}, "/api/v1/assets/fonts/:id",
               [deps](HttpRequest& request) { return delete_entry(*deps.fonts, request, kFontTexts); });
    return router;
}

}  // namespace orvane::host::routes
