/*
 * Turns plan requests into single calls of the liturgy service and its results into JSON answers.
 * A handler first decodes the path id and reads the body, and returns the refusal at once when
 * either is unusable, so the service does not see a half-read request. Bodies are read as dto
 * plans and converted with to_domain; plans in answers go back through the dto. Failures the
 * service returns are mapped by failure_answer, while exceptions from calls run in guarded become
 * 500 answers. A malformed single plan gets a 400 code, a malformed record body a 422 text.
 */
#include "host/routes/plans_routes.hpp"

#include <exception>

#include "domain/shared/text.hpp"
#include "host/http/json_body.hpp"
#include "host/http/url.hpp"
#include "host/routes/live_routes.hpp"

namespace orvane::host::routes {

using app::liturgy::LiturgyError;
using app::liturgy::LiturgyFailure;
using app::liturgy::LiturgyResult;
using http::HttpRequest;
using http::HttpResponse;
using http::Json;

namespace {

// The first three kinds answer with a fixed code alone. SaveFailed leaves the switch and is the
// one case that passes the service's own message on. There is no default, so a new enumerator
// without a case would also end in the 500.
HttpResponse failure_answer(const LiturgyFailure& failure) {
    switch (failure.error) {
        case LiturgyError::InvalidStructure: return json_error(400, "invalid_plan_structure");
        case LiturgyError::AlreadyExists: return json_error(409, "plan_already_exists");
        case LiturgyError::NotFound: return json_error(404, "plan_not_found");
        case LiturgyError::SaveFailed: break;
    }
    return http::json_response(500, Json{{"error", "plan_save_failed"}, {"message", failure.message}});
}

// One service call; a call that throws is answered as a failed blocking task.
template <typename Call>
HttpResponse guarded(Call call) {
    try {
        return call();
    } catch (const std::exception& e) {
        return join_error(e.what());
    }
}

// Joins both outcomes of a service call: body runs only on success and builds the JSON from the
// value, so it need not deal with a failure. Creating passes 201, the other callers 200.
template <typename T, typename Body>
HttpResponse answer(const LiturgyResult<T>& result, unsigned status, Body body) {
    if (!result) return failure_answer(result.error());
    return http::json_response(status, body(result->value));
}

Json plan_value(const domain::liturgy::ServicePlan& plan) { return dto::ServicePlan::from(plan).to_value(); }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The ":id" segment decoded; none when an escape is broken or the bytes are not UTF-8 text.
std::optional<std::string> path_id(const HttpRequest& request) {
    const std::string& raw = request.params.at("id");
    // Escapes are checked before decoding: a '%' needs two hex digits after it. "a%2" has size 3
    // and its '%' at 1, so 1 + 2 >= 3 refuses it; "a%20" has size 4 and passes. The length test
    // comes first, which keeps the digit lookups within the string.
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '%' && (i + 2 >= raw.size() || !is_hex(raw[i + 1]) || !is_hex(raw[i + 2]))) return std::nullopt;
    return http::percent_decode(raw);
}

HttpResponse bad_path() {
    return HttpResponse::text(400, "Invalid URL: the plan id is not valid percent-encoded UTF-8 text");
}

// With where "planId" the text starts "planId: invalid type: "; an empty where, used for the body
// itself, drops the prefix.
std::string wrong_type(const std::string& where, const Json& got, const char* expected) {
    return (where.empty() ? "" : where + ": ") + "invalid type: " + dto::type_word(got) + ", expected " + expected;
}

// An optional text of a request record: missing and null are absent, another type refuses.
std::optional<std::string> optional_text(const Json& value, const std::string& where, std::optional<std::string>& out) {
    // The returned text is the refusal, so none means success. A null returns before the type test
    // and leaves out untouched.
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) return wrong_type(where, value, "a string");
    out = value.get<std::string>();
    return std::nullopt;
}

std::string wrong_length(std::size_t size, const char* record, std::size_t elements) {
    return "invalid length " + std::to_string(size) + ", expected struct " + record + " with " +
           std::to_string(elements) + " elements";
}

// Returns the refusal text, or none when the whole list was read. It stops at the first bad plan;
// out then still holds the plans before it, so a caller must not use out after a refusal.
std::optional<std::string> read_plan_list(const Json& value, const dto::ReadPlace& place,
                                          std::vector<dto::ServicePlan>& out) {
    if (!value.is_array()) return wrong_type(place.path, value, "a sequence");
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto plan = dto::ServicePlan::read(value[i], place.index(i));
        if (!plan) return plan.error();
        out.push_back(std::move(*plan));
    }
    return std::nullopt;
}

HttpResponse get_plans(const PlansRouteDeps& deps) {
    app::liturgy::PlanSnapshot snapshot;
    try {
        snapshot = deps.plans->snapshot();
    } catch (const std::exception&) {
        snapshot = deps.plans->snapshot();  // a read is repeated rather than refused
    }
    Json plans = Json::array();
    for (const auto& plan : snapshot.plans) plans.push_back(plan_value(plan));
    return http::json_response(
        200, Json{{"activePlanId", snapshot.active_id ? Json(*snapshot.active_id) : Json(nullptr)}, {"plans", plans}});
}

HttpResponse get_current_plan(const PlansRouteDeps& deps) {
    // Having no active plan is still a 200: a default-built plan is sent through the same
    // to_ordered.
    if (auto plan = deps.active_plan()) return http::json_response(200, dto::ServicePlan::from(*plan).to_ordered());
    return http::json_response(200, dto::ServicePlan{}.to_ordered());
}

// The plan-body routes: the body read as a free value (its "id" replaced by the path's, when
// there is one) and turned into a plan, then the one service call.
template <typename Call>
HttpResponse with_plan_body(HttpRequest& request, Call call, const std::optional<std::string>& path_id = std::nullopt) {
    auto body = http::read_json_value_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&body)) return std::move(*refused);
    Json value = std::move(std::get<http::JsonValueBody>(body).value);
    // Done before plan_from_body, so a body with no id or another one still becomes the plan of
    // the address. Only an object is touched: indexing a null by key would turn it into an object,
    // and plan_from_body could no longer refuse it as a non-object.
    if (path_id && value.is_object()) value["id"] = *path_id;  // the address wins over the body
    auto plan = plan_from_body(std::move(value));
    if (auto* refused = std::get_if<HttpResponse>(&plan)) return std::move(*refused);
    return guarded([&] { return call(std::move(std::get<domain::liturgy::ServicePlan>(plan))); });
}

HttpResponse create_plan(const PlansRouteDeps& deps, HttpRequest& request) {
    return with_plan_body(request, [&](domain::liturgy::ServicePlan plan) {
        return answer(deps.plans->create(std::move(plan)), 201, plan_value);
    });
}

HttpResponse update_current_plan(const PlansRouteDeps& deps, HttpRequest& request) {
    return with_plan_body(request, [&](domain::liturgy::ServicePlan plan) {
        return answer(deps.plans->update_current(std::move(plan)), 200, plan_value);
    });
}

HttpResponse update_plan(const PlansRouteDeps& deps, HttpRequest& request) {
    // The id serves twice: it replaces the body's "id" and names the plan to update. The lambda
    // may hold it by reference because with_plan_body runs it before returning.
    auto id = path_id(request);
    if (!id) return bad_path();
    return with_plan_body(
        request,
        [&](domain::liturgy::ServicePlan plan) { return answer(deps.plans->update(*id, std::move(plan)), 200, plan_value); },
        id);
}

HttpResponse delete_plan(const PlansRouteDeps& deps, HttpRequest& request) {
    auto id = path_id(request);
    if (!id) return bad_path();
    return guarded([&] {
        return answer(deps.plans->remove(*id), 200, [&](app::Done) { return Json{{"id", *id}, {"success", true}}; });
    });
}

// The record bodies: read as a value, with the body's repeated keys at hand.
template <typename Record, typename Reader>
std::variant<Record, HttpResponse> read_record(const HttpRequest& request, Reader reader) {
    auto body = http::read_json_value_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&body)) return std::move(*refused);
    const auto& read = std::get<http::JsonValueBody>(body);
    // A parsed object keeps one value per key, so repeats can no longer be seen in it. The body
    // text is scanned again for them only when the parser flagged some; otherwise an empty set is
    // passed.
    auto repeats = read.repeated_keys ? http::RepeatedKeys::of(request.body_text()) : http::RepeatedKeys{};
    return reader(read.value, repeats);
}

HttpResponse set_active_plan(const PlansRouteDeps& deps, HttpRequest& request) {
    auto read = read_record<ActivePlanRequest>(request, read_active_plan_request);
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    // Can be empty when the body gave no id; it is passed on as it is, and the service decides.
    const std::string id = std::get<ActivePlanRequest>(read).chosen();
    return guarded([&] {
        return answer(deps.plans->set_active(id), 200,
                      [&](app::Done) { return Json{{"activePlanId", id}, {"success", true}}; });
    });
}

HttpResponse replace_plans(const PlansRouteDeps& deps, HttpRequest& request) {
    auto read = read_record<ReplacePlansRequest>(request, read_replace_plans_request);
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& wanted = std::get<ReplacePlansRequest>(read);
    // The whole list is converted first and handed over in one replace_all, not plan by plan. An
    // empty list is passed on too.
    std::vector<domain::liturgy::ServicePlan> plans;
    for (const auto& plan : wanted.plans) plans.push_back(plan.to_domain());
    return guarded([&] {
        return answer(deps.plans->replace_all(std::move(plans), wanted.active_plan_id), 200,
                      [](app::Done) { return Json{{"success", true}}; });
    });
}

}  // namespace

std::variant<domain::liturgy::ServicePlan, HttpResponse> plan_from_body(Json body) {
    // Must come first: the find and the key assignment below need an object.
    if (!body.is_object()) return json_error(400, "invalid_plan_structure");
    auto id = body.find("id");
    // is_string is tested before get_ref, which throws on another type. So {"id": 7}, {"id": " "}
    // and a body without an id are all read on with "" instead of being refused.
    if (id == body.end() || !id->is_string() || domain::is_blank(id->get_ref<const std::string&>())) body["id"] = "";
    auto plan = dto::ServicePlan::read(body);
    if (!plan) return json_error(400, "invalid_plan_structure");
    return plan->to_domain();
}

// {"planId": "", "id": "p2"} gives "", as plan_id is set; {"planId": null, "id": "p2"} gives "p2",
// as a null was read as absent; an empty object gives "".
std::string ActivePlanRequest::chosen() const { return plan_id ? *plan_id : fallback_id.value_or(""); }

std::variant<ActivePlanRequest, HttpResponse> read_active_plan_request(const Json& body,
                                                                      const http::RepeatedKeys& repeats) {
    ActivePlanRequest out;
    std::optional<std::string> refused;
    if (body.is_object()) {
        // "id" and "fallbackId" fill the same field, so a body with both counts as a duplicate,
        // even when one of them is null.
        const bool both_names = body.contains("fallbackId") && body.contains("id");
        if (repeats.contains("/planId")) return http::unprocessable("duplicate field `planId`");
        if (both_names || repeats.contains("/fallbackId") || repeats.contains("/id"))
            return http::unprocessable("duplicate field `fallbackId`");
        if (auto it = body.find("planId"); it != body.end()) refused = optional_text(*it, "planId", out.plan_id);
        // The name actually sent goes into the error text. With neither present the find below
        // misses and fallback_id stays none.
        const char* fallback = body.contains("id") ? "id" : "fallbackId";
        if (auto it = body.find(fallback); !refused && it != body.end())
            refused = optional_text(*it, fallback, out.fallback_id);
    } else if (body.is_array()) {
        // The array form needs both places: ["p1", null] is read, while ["p1"] is refused with
        // "invalid length 1, expected struct ActivePlanRequest with 2 elements".
        if (body.size() != 2) return http::unprocessable(wrong_length(body.size(), "ActivePlanRequest", 2));
        refused = optional_text(body[0], "[0]", out.plan_id);
        if (!refused) refused = optional_text(body[1], "[1]", out.fallback_id);
    } else {
        refused = wrong_type("", body, "struct ActivePlanRequest");
    }
    if (refused) return http::unprocessable(*refused);
    return out;
}

std::variant<ReplacePlansRequest, HttpResponse> read_replace_plans_request(const Json& body,
                                                                          const http::RepeatedKeys& repeats) {
    ReplacePlansRequest out;
    std::optional<std::string> refused;
    if (body.is_object()) {
        for (const char* name : {"plans", "activePlanId"})
            if (repeats.contains(http::RepeatedKeys::pointer("", name)))
                return http::unprocessable(std::string("duplicate field `") + name + "`");
        // A missing "plans" leaves the list empty, but "plans": null is refused, since
        // read_plan_list wants an array. The place carries two spellings: "/plans" is the pointer
        // form in which repeats are looked up, "plans" the one for error texts.
        if (auto it = body.find("plans"); it != body.end())
            refused = read_plan_list(*it, {&repeats, "/plans", "plans"}, out.plans);
        if (auto it = body.find("activePlanId"); !refused && it != body.end())
            refused = optional_text(*it, "activePlanId", out.active_plan_id);
    } else if (body.is_array()) {
        // Unlike the active-plan array, this one may be short: [] and [[]] both give no plans and
        // no active id, and only more than two elements are refused by length.
        if (body.size() > 2) return http::unprocessable(wrong_length(body.size(), "ReplacePlansRequest", 2));
        if (body.size() > 0) refused = read_plan_list(body[0], {&repeats, "/0", "[0]"}, out.plans);
        if (!refused && body.size() > 1) refused = optional_text(body[1], "[1]", out.active_plan_id);
    } else {
        refused = wrong_type("", body, "struct ReplacePlansRequest");
    }
    if (refused) return http::unprocessable(*refused);
    return out;
}

HttpResponse json_error(unsigned status, std::string_view code) {
    return http::json_response(status, Json{{"error", std::string(code)}});
}

HttpResponse join_error(const std::string& message) { return blocking_task_failed(message); }

http::Router plans_router(PlansRouteDeps deps) {
    http::Router router;
    router.add({"GET"}, "/api/v1/plans", [deps](HttpRequest&) { return get_plans(deps); });
    router.add({"POST"}, "/api/v1/plans", [deps](HttpRequest& r) { return create_plan(deps, r); });
    router.add({"PUT"}, "/api/v1/plans", [deps](HttpRequest& r) { return replace_plans(deps, r); });
    // The fixed paths are added ahead of ":id", a pattern that "active" and "current" would fit as
    // well.
    router.add({"PUT"}, "/api/v1/plans/active", [deps](HttpRequest& r) { return set_active_plan(deps, r); });
    router.add({"GET"}, "/api/v1/plans/current", [deps](HttpRequest&) { return get_current_plan(deps); });
    router.add({"PUT"}, "/api/v1/plans/current", [deps](HttpRequest& r) { return update_current_plan(deps, r); });
    router.add({"PUT"}, "/api/v1/plans/:id", [deps](HttpRequest& r) { return update_plan(deps, r); });
    router.add({"DELETE"}, "/api/v1/plans/:id", [deps](HttpRequest& r) { return delete_plan(deps, r); });
    router.merge(history_router(deps.history));
    return router;
}

}  // namespace orvane::host::routes
