/*
 * Wraps an asynchronous Beast WebSocket stream in blocking calls. connect() does the TCP
 * connection and the upgrade, after which send() writes directly, while read() starts an
 * asynchronous read and drives the io_context itself until a message or the deadline comes. The
 * state of that read lives in Impl between calls, so a message that arrives after a time-out is
 * returned by the next read() or read_type().
 */
#include "support/ws_client.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace orvane::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

struct WsClient::Impl {
    asio::io_context io;
    // Built on io, so io has to be declared first; destruction in reverse order then ends the
    // stream before its context.
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
    // A read that timed out stays pending; the next read waits for it instead of starting anew,
    // so a time-out never breaks the stream.
    bool pending = false;
    bool done = false;
    beast::error_code result;
};

WsClient::WsClient() : impl_(std::make_unique<Impl>()) {}
WsClient::~WsClient() = default;

bool WsClient::connect(std::uint16_t port, const std::string& target,
                       std::vector<std::pair<std::string, std::string>> headers) {
    try {
        auto& lowest = beast::get_lowest_layer(impl_->ws);
        lowest.expires_after(std::chrono::seconds(10));
        // The socket is opened by hand because the buffer size has to be set before the TCP
        // handshake, where the receive window is negotiated.
        if (small_buffer_) {
            lowest.socket().open(asio::ip::tcp::v4());
            lowest.socket().set_option(asio::socket_base::receive_buffer_size(4096));
        }
        lowest.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        impl_->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
            for (const auto& [k, v] : headers) req.set(k, v);
        }));
        websocket::response_type res;
        beast::error_code ec;
        impl_->ws.handshake(res, "127.0.0.1:" + std::to_string(port), target, ec);
        // Read before ec is looked at: a server that answers 403 makes connect() return false with
        // 403 kept here.
        handshake_status_ = res.result_int();
        lowest.expires_never();
        return !ec;
    } catch (const std::exception&) {
        return false;
    }
}

bool WsClient::send(const std::string& text) {
    beast::error_code ec;
    impl_->ws.text(true);
    impl_->ws.write(asio::buffer(text), ec);
    return !ec;
}

WsFrame WsClient::read(std::chrono::milliseconds timeout) {
    WsFrame frame;
    auto& im = *impl_;
    if (!im.pending) {
        // Only with no read under way, since a pending one is still filling this buffer.
        im.buffer.clear();
        im.done = false;
        im.pending = true;
        im.ws.async_read(im.buffer, [&im](beast::error_code ec, std::size_t) {
            im.result = ec;
            im.done = true;
        });
    }
    // A context that ran out of work stays stopped, and run_one_for would then return at once
    // without running the handler.
    im.io.restart();
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!im.done && std::chrono::steady_clock::now() < deadline)
        im.io.run_one_for(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    if (!im.done) {
        frame.kind = WsFrame::Kind::Timeout;
        return frame;
    }
    im.pending = false;
    if (im.result == websocket::error::closed) {
        frame.kind = WsFrame::Kind::Closed;
        frame.close_code = im.ws.reason().code;
        frame.close_reason = std::string(im.ws.reason().reason.c_str());
        return frame;
    }
    if (im.result) {
        frame.kind = WsFrame::Kind::Error;
        return frame;
    }
    frame.kind = WsFrame::Kind::Text;
    frame.text = beast::buffers_to_string(im.buffer.data());
    return frame;
}

// Other text frames met on the way, including invalid JSON, are dropped for good. One deadline
// covers all the reads, and a close or an error ends the wait early with nullopt.
std::optional<std::string> WsClient::read_type(const std::string& type, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto f = read(left);
        if (f.kind != WsFrame::Kind::Text) return std::nullopt;
        auto j = nlohmann::json::parse(f.text, nullptr, false);
        if (j.is_object() && j.value("type", "") == type) return f.text;
    }
    return std::nullopt;
}

void WsClient::close() {
    // Errors are ignored, so closing a connection the server has already ended does not throw.
    beast::error_code ec;
    impl_->ws.close(websocket::close_code::normal, ec);
}

}  // namespace orvane::test
