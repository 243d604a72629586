/*
 * Sends one HTTP/1.1 request over a new TCP connection through Boost.Beast and copies the answer
 * into a Reply, blocking until it is complete. The GET and JSON helpers only fill in a Call, so
 * connecting, writing and parsing happen in one place. No state outlives a call.
 */
#include "support/http_client.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace orvane::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;

std::optional<std::string> Reply::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (beast::iequals(k, name)) return v;
    return std::nullopt;
}

Reply request(std::uint16_t port, const Call& call, const std::string& host) {
    Reply reply;
    try {
        asio::io_context io;
        beast::tcp_stream stream(io);
        stream.expires_after(std::chrono::seconds(30));
        stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address(host), port));
        bhttp::request<bhttp::string_body> req{bhttp::string_to_verb(call.method), call.target, 11};
        if (req.method() == bhttp::verb::unknown) req.method_string(call.method);
        bool has_host = false;
        // insert keeps fields already present under the same name, so a caller can send repeated
        // headers.
        for (const auto& [k, v] : call.headers) {
            req.insert(k, v);
            if (beast::iequals(k, "Host")) has_host = true;
        }
        if (!has_host) req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
        req.body() = call.body;
        // An empty POST or PUT still goes out with "Content-Length: 0".
        if (!call.body.empty() || call.method == "POST" || call.method == "PUT" || call.method == "PATCH")
            req.prepare_payload();
        req.keep_alive(false);
        bhttp::write(stream, req);
        beast::flat_buffer buffer;
        bhttp::response_parser<bhttp::string_body> parser;
        parser.body_limit(1024 * 1024 * 1024);
        // A HEAD answer may carry a Content-Length but has no body; without skip the read would
        // wait for bytes that are not coming.
        if (call.method == "HEAD") parser.skip(true);
        bhttp::read(stream, buffer, parser);
        auto& res = parser.get();
        reply.status = res.result_int();
        for (const auto& f : res) reply.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
        reply.body = res.body();
    } catch (const std::exception&) {
        // Bad addresses, refused connections and malformed or cut-off answers all end here, with
        // headers and body left empty.
        reply.status = 0;
    }
    return reply;
}

Reply get(std::uint16_t port, const std::string& target, std::vector<std::pair<std::string, std::string>> headers) {
    return request(port, Call{"GET", target, std::move(headers), {}});
}

Reply send_json(std::uint16_t port, const std::string& method, const std::string& target, const std::string& body,
                std::vector<std::pair<std::string, std::string>> headers) {
    headers.emplace_back("Content-Type", "application/json");
    return request(port, Call{method, target, std::move(headers), body});
}

}  // namespace orvane::test
