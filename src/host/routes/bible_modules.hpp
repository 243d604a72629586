#pragma once
// The one mapping from a scripture service failure to its HTTP answer, shared by every Bible
// route that can fail.
#include "application/scripture/scripture_error.hpp"
#include "host/http/http_types.hpp"

namespace orvane::host::routes {

http::HttpResponse error_response(const app::scripture::ScriptureError& error);

}  // namespace orvane::host::routes
