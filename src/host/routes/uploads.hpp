#pragma once
// The JSON error replies shared by the upload-style routes (text slides, song collections,
// Bible modules). Bodies are key-sorted, compact JSON.
#include <string>

#include "host/http/json_body.hpp"

namespace orvane::host::routes {

// The request body cap of the module upload routes (song collections, Bible modules): 320 MiB,
// room for a module file of the 300 MiB module cap with its form around it.
inline constexpr std::size_t kModuleUploadBodyLimit = 335'544'320;

// 400 {"error": code, "message": message}
http::HttpResponse bad_request(const std::string& code, const std::string& message);
// 500 {"error": "internal_error", "message": message}
http::HttpResponse server_error(const std::string& message);
// 409 {"error": code} plus the members of `extra` when it is an object; a member named "error"
// replaces the code.
http::HttpResponse conflict_response(const std::string& code, http::Json extra);

}  // namespace orvane::host::routes
