/*
 * Lists the modules of a remote registry and installs one of them on request. Both routes answer
 * later: the network call runs asynchronously, and its callback moves the disk work to the
 * blocking pool, whose task sends the reply. The callbacks hold copies of the dependencies and
 * shared pointers to the data, because the request handler has returned by the time they run. A
 * download also carries an install slot from before the transfer until the install is done.
 */
#include "host/routes/bible_registry.hpp"

#include <exception>

#include "host/http/json_body.hpp"
#include "host/http/query_fields.hpp"
#include "host/routes/bible_modules.hpp"
#include "host/routes/uploads.hpp"

namespace orvane::host::routes {

using http::HttpRequest;
using http::HttpResponse;
using http::Json;
using ScriptureService = app::scripture::ScriptureService;

// The text of "error" when the registry answered with something other than its document.
constexpr const char* kRegistryUnusable = "Реестр модулей не ответил или ответил не тем, что ожидалось";

// A module that is too large gives 400, a failure while handling the body 500, and trouble with
// the remote server 502. For Status the text completes the sentence: "404" gives "Download
// returned HTTP 404".
HttpResponse download_error_response(const adapters::ModuleDownloadError& error) {
    using Kind = adapters::ModuleDownloadError::Kind;
    switch (error.kind) {
        case Kind::TooLarge: return http::json_response(400, Json{{"error", "module_too_large"}});
        case Kind::Body: return http::json_response(500, Json{{"error", "Download error: " + error.text}});
        case Kind::Status: return http::json_response(502, Json{{"error", "Download returned HTTP " + error.text}});
        case Kind::Network: break;
    }
    return http::json_response(502, Json{{"error", "Network error: " + error.text}});
}

namespace {

// Runs `work` on the pool and hands its answer to `reply`; a throw becomes `failed(text)`.
void reply_from_pool(app::Scheduler& scheduler, std::function<HttpResponse()> work,
                     std::function<HttpResponse(const std::string&)> failed, http::Reply reply) {
    // The three functions are moved into the task, since the caller's frame may be gone when it
    // runs.
    scheduler.blocking([work = std::move(work), failed = std::move(failed), reply = std::move(reply)] {
        HttpResponse answer;
        try {
            answer = work();
        } catch (const std::exception& e) {
            answer = failed(e.what());
        } catch (...) {
            answer = failed("the blocking task failed");
        }
        // Called outside the try block, so an exception raised while replying cannot lead to a
        // second answer.
        reply(std::move(answer));
    });
}

}  // namespace

HttpResponse registry_listing(const RegistryRouteDeps& deps, ListingStep list, ListingStep when_pool_fails) {
    // Read once, so the address reported as sourceUrl is the one fetched even if the setting
    // changes meanwhile.
    const auto url = deps.host->settings().registry_url();
    return http::deferred_answer([deps, url, list = std::move(list), fallback = std::move(when_pool_fails)](http::Reply reply) {
        // The full shape of an empty listing. A failed fetch adds "error" to it and still answers
        // 200, so a client finds the same keys either way.
        Json answer{{"count", 0}, {"modules", Json::array()}, {"sourceUrl", url}};
        deps.registry->fetch_registry(url, [deps, answer, list, fallback, reply](adapters::RegistryFetch fetched) mutable {
            if (fetched.kind != adapters::RegistryFetch::Kind::Entries) {
                // Only Failure brings a message of its own; every other kind without entries gets
                // the fixed text.
                answer["error"] = fetched.kind == adapters::RegistryFetch::Kind::Failure ? fetched.message : kRegistryUnusable;
                reply(http::json_response(200, answer));
                return;
            }
            // Shared because both the listing step and its fallback need the entries, and copying
            // them into each closure would duplicate the whole list.
            auto entries = std::make_shared<RegistryEntries>(std::move(fetched.entries));
            reply_from_pool(
                *deps.scheduler, [list, entries, answer] { return list(answer, *entries); },
                [fallback, entries, answer](const std::string&) { return fallback(answer, *entries); }, reply);
        });
    });
}

HttpResponse registry_download(const RegistryRouteDeps& deps, std::string url,
                               std::function<HttpResponse(std::string_view bytes)> install) {
    return http::deferred_answer([deps, url = std::move(url), install = std::move(install)](http::Reply reply) {
        // The slot is obtained before the download begins, so waiting requests do not hold module
        // bytes in memory.
        deps.install_slots->enter_async([deps, url, install, reply](std::shared_ptr<app::InstallSlots::Held> slot) {
            // The slot is captured although nothing reads it: the callback, and then the pool
            // task, keep it held. Dropping it from either capture list could release it before the
            // install has finished.
            deps.registry->download_module(url, [deps, install, reply, slot](adapters::DownloadResult got) {
                // A failed download replies from this callback without going to the pool, and the
                // slot goes when the callback does.
                if (auto* failed = std::get_if<adapters::ModuleDownloadError>(&got)) {
                    reply(download_error_response(*failed));
                    return;
                }
                // Held once: moved into the task and dropped as soon as the install is done.
                auto bytes = std::make_shared<std::string>(std::move(std::get<std::string>(got)));
                reply_from_pool(
                    *deps.scheduler,
                    [install, bytes, slot]() mutable {
                        // The view passed to install is valid only until the reset below, so the
                        // answer must not refer to these bytes.
                        auto answer = install(*bytes);
                        // The task object lives on until the reply has been sent, so without this
                        // reset the module would stay in memory during sending. Changing the
                        // captured pointer is why the lambda is mutable.
                        bytes.reset();
                        return answer;
                    },
                    [](const std::string& text) { return server_error(text); }, reply);
            });
        });
    });
}

namespace {

Json module_json(const domain::scripture::RegistryModule& m) {
    return Json{{"code", m.code},
                {"name", m.name},
                {"language", m.language},
                {"fileName", m.file_name},
                {"downloadUrl", m.download_url},
                {"updateDate", m.update_date},
                {"updateInfo", m.update_info},
                {"isInstalled", m.is_installed}};
}

HttpResponse registry_answer(Json answer, const domain::scripture::RegistryModules& found) {
    Json modules = Json::array();
    for (const auto& m : found.modules) modules.push_back(module_json(m));
    std::size_t total = 0;
    Json labels = Json::array();
    // Each skipped kind adds one label and its count to the total: kinds with 3 and 2 entries give
    // two labels and a total of 5.
    for (const auto& [kind, count] : found.skipped) {
        total += count;
        labels.push_back(std::string(domain::scripture::kind_label(kind)));
    }
    // The count has to be taken before the array is moved out on the next line; afterwards modules
    // would be empty and the count 0.
    answer["count"] = modules.size();
    answer["modules"] = std::move(modules);
    answer["skipped"] = Json{{"labels", std::move(labels)}, {"total", total}};
    return http::json_response(200, answer);
}

HttpResponse get_registry(const std::shared_ptr<ScriptureService>& scripture, const RegistryRouteDeps& deps,
                          HttpRequest& request) {
    auto query = http::QueryFields::read(request.query, {"refresh"});
    // Query fields that could not be read are answered at once, before any fetch is started.
    if (auto* refused = std::get_if<HttpResponse>(&query)) return std::move(*refused);
    // Read and checked; every listing fetches the registry again anyway.
    if (auto refresh = std::get<http::QueryFields>(query).text("refresh"); refresh && *refresh != "true" && *refresh != "false")
        return HttpResponse::text(400, "Failed to deserialize query string: refresh: provided string was not `true` or `false`");
    // Listing the installed translations reads the module folder; when that task fails, the
    // same listing is made where the fallback runs.
    ListingStep list = [scripture](Json answer, const RegistryEntries& entries) {
        return registry_answer(std::move(answer), scripture->registry_modules(entries));
    };
    return registry_listing(deps, list, list);
}

// The fields as the client sent them. A missing or null value stays empty here and is left for
// prepare_download to judge.
struct DownloadModuleRequest {
    std::optional<std::string> code;
    std::optional<std::string> download_url;
    std::optional<std::string> file_name;
};

// The object form with either spelling of each key (both at once refused), or the array of
// the three values in order.
std::variant<DownloadModuleRequest, HttpResponse> read_download_request(const Json& body) {
    DownloadModuleRequest out;
    // Gives nothing when the value is accepted and a refusal otherwise. Null counts as accepted
    // and leaves the target empty, just like a missing key.
    auto text_at = [](const Json& v, const std::string& key, std::optional<std::string>& into) -> std::optional<HttpResponse> {
        if (v.is_null()) return std::nullopt;
        if (!v.is_string()) return http::unprocessable(key + ": invalid type: expected a string");
        into = v.get<std::string>();
        return std::nullopt;
    };
    if (body.is_array()) {
        // The array form must have all three places, with null for a value not given: ["ABC",
        // null, null] sets the code alone, while ["ABC"] is refused.
        if (body.size() != 3) return http::unprocessable("invalid length " + std::to_string(body.size()) + ", expected 3 values");
        const char* names[] = {"code", "downloadUrl", "fileName"};
        // Same order as the names above; the loop pairs the two arrays by index.
        std::optional<std::string>* into[] = {&out.code, &out.download_url, &out.file_name};
        for (std::size_t i = 0; i < 3; ++i)
            if (auto refused = text_at(body[i], names[i], *into[i])) return std::move(*refused);
        return out;
    }
    if (!body.is_object()) return http::unprocessable("invalid type: expected a struct DownloadModuleRequest");
    // One row per value, tying its accepted spellings to the target. "code" has a single spelling,
    // hence the null.
    struct Field {
        const char* camel;
        const char* snake;
        std::optional<std::string>* into;
    } fields[] = {{"code", nullptr, &out.code},
                  {"downloadUrl", "download_url", &out.download_url},
                  {"fileName", "file_name", &out.file_name}};
    for (const auto& f : fields) {
        auto camel = body.find(f.camel);
        auto snake = f.snake ? body.find(f.snake) : body.end();
        // Presence alone counts: the pair is refused even if one of the two values is null.
        if (camel != body.end() && snake != body.end()) return http::unprocessable(std::string("duplicate field `") + f.camel + "`");
        // Takes whichever spelling is present; with neither, this is end() and the target stays
        // empty.
        auto it = camel != body.end() ? camel : snake;
        if (it == body.end()) continue;
        // Errors name the camel-case key even when the client used the other spelling.
        if (auto refused = text_at(*it, f.camel, *f.into)) return std::move(*refused);
    }
    return out;
}

// Installs the downloaded bytes and words two failures differently from error_response: a bad
// archive gets a "ZIP error: " prefix, and a storage failure is a 500 with just the payload as its
// error. The remaining kinds use the shared mapping.
HttpResponse install_answer(const ScriptureService& scripture, const domain::ModuleCode& code, std::string_view bytes) {
    using Kind = app::scripture::ScriptureError::Kind;
    auto installed = scripture.install_downloaded(code, bytes);
    if (installed) return installed_response(*installed);
    const auto& e = installed.error();
    if (e.kind == Kind::InvalidArchive) return http::json_response(400, Json{{"error", "ZIP error: " + e.payload}});
    if (e.kind == Kind::StorageFailed) return http::json_response(500, Json{{"error", e.payload}});
    return error_response(e);
}

HttpResponse download_registry_module(const std::shared_ptr<ScriptureService>& scripture,
                                      const RegistryRouteDeps& deps, HttpRequest& request) {
    auto body = http::read_json_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&body)) return std::move(*refused);
    auto read = read_download_request(std::get<Json>(body));
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    const auto& fields = std::get<DownloadModuleRequest>(read);
    // The plan is made before a slot is requested or anything is downloaded, so a refused request
    // costs neither.
    auto plan = scripture->prepare_download(fields.code, fields.file_name, fields.download_url);
    if (!plan) return error_response(plan.error());
    // Copied out because plan is a local that is gone when the install step runs.
    auto code = plan->code;
    return registry_download(deps, plan->download_url, [scripture, code](std::string_view bytes) {
        return install_answer(*scripture, code, bytes);
    });
}

}  // namespace

void add_bible_registry_routes(http::Router& router, std::shared_ptr<ScriptureService> scripture, RegistryRouteDeps deps) {
    // Both handlers return deferred answers, so they are registered as async routes.
    router.add_async({"GET"}, "/api/v1/bible/registry",
                     [scripture, deps](HttpRequest& r) { return get_registry(scripture, deps, r); });
    router.add_async({"POST"}, "/api/v1/bible/registry/download",
                     [scripture, deps](HttpRequest& r) { return download_registry_module(scripture, deps, r); });
}

}  // namespace orvane::host::routes
