#pragma once
// The one mapping from a scripture service failure to its HTTP answer, shared by every Bible
// route that can fail, and the routes that install and remove modules.
#include <memory>
#include <string>
#include <variant>

#include "application/scripture/scripture_error.hpp"
#include "application/scripture/scripture_service.hpp"
#include "application/shared/install_slots.hpp"
#include "host/http/router.hpp"
#include "host/http/http_types.hpp"

namespace orvane::host::routes {

http::HttpResponse error_response(const app::scripture::ScriptureError& error);

// A decoded path segment, or the router's refusal of one that is not UTF-8 ("+" stays literal).
std::variant<std::string, http::HttpResponse> path_param(const http::HttpRequest& request, const std::string& name);

// 200 after a module was installed, by upload or by download: the translation without its path.
http::HttpResponse installed_response(const domain::scripture::Translation& translation);

// POST /api/v1/bible/modules/upload and DELETE /api/v1/bible/modules/:code.
// Uploads wait for one of the shared install slots before the module is read into memory.
void add_module_routes(http::Router& router, std::shared_ptr<app::scripture::ScriptureService> scripture,
                       std::shared_ptr<app::InstallSlots> slots);

}  // namespace orvane::host::routes
