#pragma once
// How a request's body is framed, judged from its header fields before the body is read, so
// that a body never passes for a second request (request smuggling).
#include <string>
#include <vector>

namespace orvane::host::http {

enum class BodyFraming {
    Plain,        // no Transfer-Encoding: Content-Length (or nothing) gives the length
    Chunked,      // Transfer-Encoding ends in a single chunked coding
    Unsupported,  // a coding before the final chunked that the server does not decode: 501
    Invalid,      // chunked not final, repeated or with parameters, a bad list, or also a Content-Length: 400
};

// `transfer_encodings` holds the value of every Transfer-Encoding field, in order.
BodyFraming body_framing(const std::vector<std::string>& transfer_encodings, bool has_content_length);

}  // namespace orvane::host::http
