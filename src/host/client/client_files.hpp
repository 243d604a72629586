#pragma once
// The built-in web client as the router's fallback: every path no route takes. Files of the
// directory named by ORVANE_CLIENT_DIR win over the built-in ones, looked up on every request.
#include <optional>
#include <string>
#include <string_view>

#include "host/http/http_types.hpp"

namespace orvane::host::client {

// Read-only bytes of one file: the built-in table's static bytes, or a copy read from disk.
struct ClientFile {
    std::string owned;
    std::optional<std::string_view> builtin;
    std::string_view bytes() const { return builtin ? *builtin : std::string_view(owned); }
};

std::string_view content_type_for(std::string_view rel);
std::string_view cache_control_for(std::string_view rel);

std::optional<ClientFile> read_client_file(std::string_view rel);
http::HttpResponse file_response(std::string_view rel, ClientFile file);
http::HttpResponse serve_client(const http::HttpRequest& request);

}  // namespace orvane::host::client
