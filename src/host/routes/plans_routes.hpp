#pragma once
// The HTTP face of the plan book under /api/v1/plans, with the history routes on the same
// router. The handlers hold no state: each runs one call of the plans service and maps its
// result; the service itself publishes PLAN_UPDATED.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "application/liturgy/liturgy_service.hpp"
#include "host/dto/plan_wire.hpp"
#include "host/http/repeated_keys.hpp"
#include "host/http/router.hpp"
#include "host/routes/history_routes.hpp"

namespace orvane::host::routes {

struct PlansRouteDeps {
    std::shared_ptr<app::liturgy::LiturgyService> plans;
    // The active plan for GET /api/v1/plans/current (AppContext::active_plan).
    std::function<std::optional<domain::liturgy::ServicePlan>()> active_plan;
    HistoryDeps history;
};

http::Router plans_router(PlansRouteDeps deps);

// A plan body (POST /api/v1/plans, PUT /api/v1/plans/current and /api/v1/plans/:id) as a plan:
// an id that is missing, not text or blank becomes empty (for the service to fill); anything
// that is not a plan is a 400 {"error": "invalid_plan_structure"}.
std::variant<domain::liturgy::ServicePlan, http::HttpResponse> plan_from_body(http::Json body);

// The body of PUT /api/v1/plans/active: "planId", else "fallbackId" (also read as "id").
struct ActivePlanRequest {
    std::optional<std::string> plan_id;
    std::optional<std::string> fallback_id;

    // The id to make active: "planId" when given, even empty, else the fallback, else "".
    std::string chosen() const;
};
// The body of PUT /api/v1/plans.
struct ReplacePlansRequest {
    std::vector<dto::ServicePlan> plans;
    std::optional<std::string> active_plan_id;
};
// Either record from a parsed body (an object, or an array giving the values by position), or
// the 422 refusal; `repeats` are the keys the body text gave twice.
std::variant<ActivePlanRequest, http::HttpResponse> read_active_plan_request(const http::Json& body,
                                                                            const http::RepeatedKeys& repeats);
std::variant<ReplacePlansRequest, http::HttpResponse> read_replace_plans_request(const http::Json& body,
                                                                                const http::RepeatedKeys& repeats);

// {"error": code} with the status.
http::HttpResponse json_error(unsigned status, std::string_view code);
// 500 {"error": "blocking_task_failed", "message": message}.
http::HttpResponse join_error(const std::string& message);

}  // namespace orvane::host::routes
