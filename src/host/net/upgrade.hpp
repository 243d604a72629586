#pragma once
// Hand-over of an upgraded connection to the WebSocket endpoint.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <memory>

#include "host/http/http_types.hpp"

namespace orvane::host::net {

class UpgradeAcceptor {
public:
    virtual ~UpgradeAcceptor() = default;
    virtual void accept(boost::asio::ip::tcp::socket socket,
                        boost::beast::http::request<boost::beast::http::string_body> request,
                        std::shared_ptr<http::UpgradeToken> token) = 0;
};

}  // namespace orvane::host::net
