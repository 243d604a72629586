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
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
};

WsClient::WsClient() : impl_(std::make_unique<Impl>()) {}
WsClient::~WsClient() = default;

bool WsClient::connect(std::uint16_t port, const std::string& target,
                       std::vector<std::pair<std::string, std::string>> headers) {
    try {
        auto& lowest = beast::get_lowest_layer(impl_->ws);
        lowest.expires_after(std::chrono::seconds(10));
        lowest.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        impl_->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
            for (const auto& [k, v] : headers) req.set(k, v);
        }));
        websocket::response_type res;
        beast::error_code ec;
        impl_->ws.handshake(res, "127.0.0.1:" + std::to_string(port), target, ec);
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
    impl_->buffer.clear();
    bool done = false;
    beast::error_code result;
    impl_->ws.async_read(impl_->buffer, [&](beast::error_code ec, std::size_t) {
        result = ec;
        done = true;
    });
    impl_->io.restart();
    impl_->io.run_for(timeout);
    if (!done) {
        beast::get_lowest_layer(impl_->ws).cancel();
        impl_->io.restart();
        impl_->io.run();
        frame.kind = WsFrame::Kind::Timeout;
        return frame;
    }
    if (result == websocket::error::closed) {
        frame.kind = WsFrame::Kind::Closed;
        frame.close_code = impl_->ws.reason().code;
        frame.close_reason = std::string(impl_->ws.reason().reason.c_str());
        return frame;
    }
    if (result) {
        frame.kind = WsFrame::Kind::Error;
        return frame;
    }
    frame.kind = WsFrame::Kind::Text;
    frame.text = beast::buffers_to_string(impl_->buffer.data());
    return frame;
}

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
    beast::error_code ec;
    impl_->ws.close(websocket::close_code::normal, ec);
}

void WsClient::stall() {
    beast::error_code ec;
    beast::get_lowest_layer(impl_->ws).socket().set_option(asio::socket_base::receive_buffer_size(4096), ec);
}

}  // namespace orvane::test
