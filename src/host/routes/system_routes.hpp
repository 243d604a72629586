#pragma once
// The routes that let a device find the server and pair with it, and let the host read the
// pairing secrets: /api/info and /api/v1/info, /api/v1/pairing/verify, /api/v1/pairing/session.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/access/access_service.hpp"
#include "host/http/router.hpp"
#include "host/realtime/connected_clients.hpp"
#include "host/routes/system_local_ip.hpp"
#include "host/runtime/port.hpp"

namespace orvane::host::routes {

struct SystemRouteDeps {
    std::shared_ptr<app::access::AccessService> access;
    std::shared_ptr<realtime::ConnectedClients> clients;
    std::string server_id;
    std::string display_name;
    std::string version;
    // The listening port as start-up reads it, read again at each info request.
    std::function<std::uint16_t()> listening_port = runtime::port_from_env;
    // The address of this computer in the local network, when it has one.
    std::function<std::optional<std::string>()> local_ip = get_local_ip;
};

http::Router system_routes(SystemRouteDeps deps);

// The Host header as given when it names this computer by another name than the loopback
// address or localhost; otherwise the local address (or 127.0.0.1) with the listening port.
std::string lan_address(const http::Headers& headers, std::uint16_t port,
                        const std::function<std::optional<std::string>()>& local_ip);

http::HttpResponse blocking_error(std::string_view message);
http::HttpResponse pairing_error_response(const app::access::PairingError& error);

}  // namespace orvane::host::routes
