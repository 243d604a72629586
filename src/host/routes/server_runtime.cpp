/*
 * Reports how the server runs and lets a caller switch autostart, restart the process or stop it.
 * The handlers share one heap copy of the deps, kept alive by the lambdas in the router, while the
 * scheduler in it is only a reference. Reading the state and switching autostart answer with the
 * same payload; restart and stop only schedule the exit, so their handlers return before it
 * happens.
 */
#include "host/routes/server_runtime.hpp"

#include "domain/host/text.hpp"
#include "host/http/json_body.hpp"

namespace orvane::host::routes {

namespace {

using domain::host::AutostartState;
using http::HttpRequest;
using http::HttpResponse;
using http::Json;

HttpResponse accepted(const char* status) { return http::json_response(202, Json{{"status", status}}); }

HttpResponse conflict(const char* code) { return http::json_response(409, Json{{"error", code}}); }

// A native path may hold bytes that are not UTF-8, which a JSON string cannot carry, hence the
// lossy conversion.
std::string path_text(const std::filesystem::path& path) { return domain::host::lossy_utf8(path.native()); }

// Json keeps its keys sorted: "autostart", "dataDir", ["error",] "logFile", "supervised".
Json runtime_payload(const ServerRuntimeDeps& deps, const AutostartState& state) {
    return Json{
        {"autostart",
         {{"enabled", state.enabled},
          {"mechanism", state.mechanism ? Json(*state.mechanism) : Json(nullptr)},
          {"supported", state.supported}}},
        {"dataDir", path_text(deps.data_dir)},
        {"logFile", path_text(deps.data_dir / "logs" / "server.log")},
        {"supervised", deps.supervised},
    };
}

// An unset callback counts as "not recording"; calling an empty std::function would throw.
bool recording(const ServerRuntimeDeps& deps) { return deps.recording_in_progress && deps.recording_in_progress(); }

}  // namespace

http::Router server_runtime_routes(ServerRuntimeDeps deps) {
    auto d = std::make_shared<ServerRuntimeDeps>(std::move(deps));
    http::Router router;

    router.add({"GET"}, "/api/v1/server/runtime", [d](HttpRequest&) {
        return http::json_response(200, runtime_payload(*d, d->autostart->state()));
    });

    router.add({"PUT"}, "/api/v1/server/autostart", [d](HttpRequest& request) {
        auto body = http::read_json_body(request);
        if (auto* refusal = std::get_if<HttpResponse>(&body)) return std::move(*refusal);
        http::FieldReader fields(std::get<Json>(body));
        auto enabled = fields.boolean("enabled");
        fields.require("enabled");
        // Has to return before *enabled is read below, since a missing value leaves the optional
        // empty.
        if (fields.failed()) return fields.failure();

        auto switched = d->autostart->set(*enabled);
        if (switched) return http::json_response(200, runtime_payload(*d, *switched));
        // A failed switch is still a 200: the panel shows the state as it now is and the reason.
        Json payload = runtime_payload(*d, d->autostart->state());
        payload["error"] = switched.error();
        return http::json_response(200, payload);
    });

    router.add({"POST"}, "/api/v1/server/restart", [d](HttpRequest&) {
        // Restart only ends this process and relies on a supervisor to start it again. This check
        // comes first, so an unsupervised server that is recording answers "not_supervised".
        if (!d->supervised) return conflict("not_supervised");
        if (recording(*d)) return conflict("recording_in_progress");
        runtime::exit_later(d->shutdown, d->scheduler, runtime::ExitIntent::Restart);
        return accepted("restarting");
    });

    // Needs no supervisor, as nothing has to come back afterwards; only a running recording holds
    // it off.
    router.add({"POST"}, "/api/v1/server/stop", [d](HttpRequest&) {
        if (recording(*d)) return conflict("recording_in_progress");
        runtime::exit_later(d->shutdown, d->scheduler, runtime::ExitIntent::Stop);
        return accepted("stopping");
    });

    return router;
}

}  // namespace orvane::host::routes
