/*
 * Lists the collections a registry offers and installs one of them from its download URL. Both
 * routes rest on shared registry helpers that take callbacks: the listing passes in how to turn
 * entries into records, and the download passes in what to do with the fetched bytes. A download
 * request is parsed and its URL checked before the fetch is asked for. The answer then has the
 * same shape as that of an uploaded collection.
 */
#include "host/routes/songs_registry.hpp"

#include "domain/shared/module_file.hpp"
#include "domain/shared/text.hpp"
#include "domain/songbook/registry_records.hpp"
#include "host/dto/songbook_json.hpp"
#include "host/http/json_body.hpp"
#include "host/routes/song_collection_routes.hpp"
#include "host/routes/uploads.hpp"

namespace orvane::host::routes {

using http::HttpRequest;
using http::HttpResponse;
using http::Json;
using SongbookService = app::songbook::SongbookService;

namespace {

Json record_json(const domain::songbook::SongbookRegistryRecord& r) {
    return Json{{"id", r.id},
                {"name", r.name},
                {"fileName", r.file_name},
                {"downloadUrl", r.download_url},
                {"language", r.language},
                {"updateDate", r.update_date},
                {"updateInfo", r.update_info},
                {"isInstalled", r.is_installed}};
}

// registry_listing is given two ways to finish an answer it has already begun: list adds the count
// and the records, empty sends the answer unchanged.
HttpResponse get_registry(const std::shared_ptr<SongbookService>& songbook, const RegistryRouteDeps& deps) {
    auto list = [songbook](Json answer, const RegistryEntries& entries) {
        std::vector<std::string> installed;
        // Installed ids are collected anew for each listing and passed on in lower case, "ABC" as
        // "abc", so the comparison with registry entries has to work on lower-case text.
        for (const auto& c : songbook->collections()) installed.push_back(domain::unicode_lower(c.id));
        Json modules = Json::array();
        for (const auto& r : domain::songbook::songbook_registry_records(entries, installed)) modules.push_back(record_json(r));
        // The count must be taken before the move on the next line, which leaves modules without
        // its elements.
        answer["count"] = modules.size();
        answer["modules"] = std::move(modules);
        return http::json_response(200, answer);
    };
    // The listing stays usable: no records, no error.
    auto empty = [](Json answer, const RegistryEntries&) { return http::json_response(200, answer); };
    return registry_listing(deps, list, empty);
}

// An unset field means absent or null; the two are not told apart after parsing.
struct DownloadCollectionRequest {
    std::optional<std::string> file_name;
    std::optional<std::string> collection_id;
    std::optional<std::string> download_url;
    std::optional<bool> overwrite;
};

// Accepts two shapes: an array of exactly four values in the order fileName, collectionId,
// downloadUrl, overwrite, or an object with named fields. For example, ["a.zip", null, url, true]
// sets the file name, the URL and the flag and leaves the collection id unset.
std::variant<DownloadCollectionRequest, HttpResponse> read_download_request(const Json& body) {
    DownloadCollectionRequest out;
    // Returns a response only to refuse; nullopt means carry on, which covers null as well as a
    // string that was stored.
    auto text_at = [](const Json& v, const char* key, std::optional<std::string>& into) -> std::optional<HttpResponse> {
        if (v.is_null()) return std::nullopt;
        if (!v.is_string()) return http::unprocessable(std::string(key) + ": invalid type: expected a string");
        into = v.get<std::string>();
        return std::nullopt;
    };
    auto flag_at = [](const Json& v, std::optional<bool>& into) -> std::optional<HttpResponse> {
        if (v.is_null()) return std::nullopt;
        if (!v.is_boolean()) return http::unprocessable("overwrite: invalid type: expected a boolean");
        into = v.get<bool>();
        return std::nullopt;
    };
    if (body.is_array()) {
        // Guards the fixed indexes below, since reading past the end of a const array is
        // undefined. Three values answer "invalid length 3, expected 4 values".
        if (body.size() != 4) return http::unprocessable("invalid length " + std::to_string(body.size()) + ", expected 4 values");
        if (auto r = text_at(body[0], "fileName", out.file_name)) return std::move(*r);
        if (auto r = text_at(body[1], "collectionId", out.collection_id)) return std::move(*r);
        if (auto r = text_at(body[2], "downloadUrl", out.download_url)) return std::move(*r);
        if (auto r = flag_at(body[3], out.overwrite)) return std::move(*r);
        return out;
    }
    if (!body.is_object()) return http::unprocessable("invalid type: expected a struct DownloadCollectionRequest");
    // Yields a pointer into body, or a null pointer when neither spelling is present. Both
    // spellings together are refused even if their values agree, so no silent choice is made
    // between them.
    auto one_of = [&body](const char* camel, const char* snake) -> std::variant<const Json*, HttpResponse> {
        auto a = body.find(camel);
        auto b = snake ? body.find(snake) : body.end();
        if (a != body.end() && b != body.end()) return http::unprocessable(std::string("duplicate field `") + camel + "`");
        if (a != body.end()) return &*a;
        if (b != body.end()) return &*b;
        return static_cast<const Json*>(nullptr);
    };
    struct Text {
        const char* camel;
        const char* snake;
        std::optional<std::string>* into;
    } texts[] = {{"fileName", "file_name", &out.file_name},
                 {"collectionId", "collection_id", &out.collection_id},
                 {"downloadUrl", "download_url", &out.download_url}};
    // The table's order is the order of refusals, so a bad fileName is reported ahead of a bad
    // downloadUrl. Messages use the camelCase key even for the alias: {"file_name": 5} answers
    // "fileName: invalid type: expected a string".
    for (const auto& t : texts) {
        auto found = one_of(t.camel, t.snake);
        if (auto* refused = std::get_if<HttpResponse>(&found)) return std::move(*refused);
        if (const Json* v = std::get<const Json*>(found))
            if (auto r = text_at(*v, t.camel, *t.into)) return std::move(*r);
    }
    // This key reads the same in both spellings, so it needs no alias or duplicate check.
    if (auto it = body.find("overwrite"); it != body.end())
        if (auto r = flag_at(*it, out.overwrite)) return std::move(*r);
    return out;
}

HttpResponse import_answer(const SongbookService& songbook, const app::songbook::ArchiveImportRequest& request) {
    auto installed = songbook.import_archive(request);
    if (!installed) return import_error(installed.error());
    const auto& collection = installed.value();
    return http::json_response(200, Json{{"collection", Json::parse(dto::song_collection_json(collection).dump())},
                                         {"message", "Сборник " + collection.title + " установлен"},
                                         {"success", true}});
}

HttpResponse download_registry_collection(const std::shared_ptr<SongbookService>& songbook,
                                          const RegistryRouteDeps& deps, HttpRequest& request) {
    auto body = http::read_json_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&body)) return std::move(*refused);
    auto read = read_download_request(std::get<Json>(body));
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    // Moves the fields out of the variant, so read must not be used after this.
    auto fields = std::get<DownloadCollectionRequest>(std::move(read));
    // A missing, null or blank URL all end here with "missing_download_url"; the rule on allowed
    // URLs then only sees a URL with some text in it.
    if (!fields.download_url || domain::is_blank(*fields.download_url))
        return bad_request("missing_download_url", "Укажите downloadUrl записи реестра");
    if (!domain::allowed_download_url(*fields.download_url))
        return bad_request("download_url_not_allowed", "downloadUrl must be an http(s) URL without credentials");
    // Copied out before fields is moved into the callback. Arguments are evaluated in no fixed
    // order, so taking the URL from fields within the call could read a string already moved away.
    auto url = *fields.download_url;
    return registry_download(deps, std::move(url), [songbook, fields = std::move(fields)](std::string_view bytes) {
        // The import runs to its end inside the callback, while the viewed bytes are there. A
        // missing overwrite counts as false.
        app::songbook::ArchiveImportRequest request{bytes, fields.file_name, fields.collection_id,
                                                    fields.overwrite.value_or(false)};
        return import_answer(*songbook, request);
    });
}

}  // namespace

void add_songs_registry_routes(http::Router& router, std::shared_ptr<SongbookService> songbook, RegistryRouteDeps deps) {
    // Each handler holds its own copies of the service pointer and the deps, so nothing refers to
    // this function's arguments once it has returned.
    router.add_async({"GET"}, "/api/v1/songs/registry", [songbook, deps](HttpRequest&) { return get_registry(songbook, deps); });
    router.add_async({"POST"}, "/api/v1/songs/registry/download",
                     [songbook, deps](HttpRequest& r) { return download_registry_collection(songbook, deps, r); });
}

}  // namespace orvane::host::routes
