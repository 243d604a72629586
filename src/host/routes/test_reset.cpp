/*
 * Builds a handler that reads an optional body, runs the reset steps one by one and answers
 * success even if some of them failed, leaving a warning in the log for those. The steps are
 * supplied from outside as functions; two of them, for the host settings and for access, are built
 * here. Only the access step sees the request's values.
 */
#include "host/routes/test_reset.hpp"

#include <exception>

#include "host/http/json_body.hpp"
#include "infrastructure/host/resolved_settings.hpp"
#include "infrastructure/logging/tracing.hpp"

namespace orvane::host::routes {

namespace {

using http::HttpRequest;
using http::HttpResponse;
using http::Json;

// A step that fails is left behind so the rest of the reset still runs.
void run_step(const char* name, const std::function<void()>& step) {
    // Calling an empty std::function throws bad_function_call, so without this check an unfilled
    // slot would be logged as a failed step.
    if (!step) return;
    try {
        step();
    } catch (const std::exception& e) {
        infra::logging::logger("orvane_server::test_reset")->warn("reset step {} failed: {}", name, e.what());
    }
}

}  // namespace

// One wrong field discards the others too: {"pinCode": "1234", "requireApproval": "yes"} gives an
// empty request, without the PIN. A null counts as absent and does no such harm.
TestResetRequest parse_test_reset_request(std::string_view body) {
    auto parsed = http::parse_strict(body);
    if (!parsed.value || !parsed.value->is_object()) return {};
    const Json& object = *parsed.value;
    TestResetRequest request;
    if (auto it = object.find("pinCode"); it != object.end() && !it->is_null()) {
        if (!it->is_string()) return {};
        request.pin_code = it->get<std::string>();
    }
    if (auto it = object.find("requireApproval"); it != object.end() && !it->is_null()) {
        if (!it->is_boolean()) return {};
        request.require_approval = it->get<bool>();
    }
    return request;
}

http::Handler reset_test_state(ResetDeps deps) {
    // The returned handler has to be copyable, and with a shared pointer its copies use the same
    // steps.
    auto d = std::make_shared<ResetDeps>(std::move(deps));
    return [d](HttpRequest& request) {
        // Body errors are answered before the first step, so a refused request resets nothing.
        if (request.body_error == http::BodyError::TooLarge) return http::payload_too_large();
        if (request.body_error == http::BodyError::ReadFailed)
            return HttpResponse::text(400, "Failed to buffer the request body");
        auto wanted = parse_test_reset_request(request.body_text());

        run_step("player", d->player);
        run_step("storage", d->storage_wipe);
        run_step("live", d->live);
        run_step("board", d->board);
        run_step("plans", d->plans);
        run_step("recording", d->recording);
        run_step("host settings", d->host_settings);
        run_step("backgrounds", d->backgrounds);
        run_step("fonts", d->fonts);
        // The slot is tested here because run_step would see only the wrapping lambda, which is
        // never empty.
        if (d->access) run_step("access", [&] { d->access(wanted); });
        // Comes last so that it runs after the settings and access steps have put their values
        // back.
        if (d->persist_config) run_step("settings file", [&] { (void)d->persist_config(); });

        return http::json_response(200, Json{{"message", "Test state reset successfully"}, {"success", true}});
    };
}

void add_test_reset_route(http::Router& router, ResetDeps deps) {
    router.add({"POST", "GET"}, "/api/v1/test/reset", reset_test_state(std::move(deps)));
}

ResetDeps::Step reset_host_settings_step(std::shared_ptr<app::host::HostService> host,
                                         std::filesystem::path data_dir) {
    return [host = std::move(host), data_dir = std::move(data_dir)] {
        // The defaults are resolved anew at each reset, not once when the step is built.
        host->reset(infra::host::resolved_settings(domain::host::ServerConfig{}, data_dir));
    };
}

std::function<void(const TestResetRequest&)> reset_access_step(std::shared_ptr<app::access::AccessService> access,
                                                               app::access::SessionMap sessions) {
    return [access = std::move(access), sessions = std::move(sessions)](const TestResetRequest& request) {
        // The captured sessions are const inside this lambda, so every reset starts from the same
        // set.
        access->reset(request.pin_code, request.require_approval, sessions);
    };
}

}  // namespace orvane::host::routes
