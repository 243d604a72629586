#pragma once
// The status line and header block of an answer written straight into one buffer, byte for
// byte what Beast's serializer writes for the same answer: the handler's fields in order, then
// Content-Length, then Connection where the version and keep-alive call for it, then the blank
// line. Building it here spares the serializer's buffer sequences on every answer.
#include <string>

#include "host/http/http_types.hpp"

namespace orvane::host::net {

// Appends the head to `out`; false, with `out` as it was, when the fields hold what Beast would
// rewrite or refuse (Connection, Content-Length, Transfer-Encoding, a field too large, a status
// above 999): such an answer goes through Beast itself. `bodiless` answers (1xx, 204, 304) get
// no Content-Length.
bool append_response_head(std::string& out, const http::HttpResponse& res, unsigned version, bool keep_alive,
                          bool bodiless);

}  // namespace orvane::host::net
