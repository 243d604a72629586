#pragma once
// The HTTP/1.1 server: one coroutine per connection, the body limit chosen from the route
// before the body is read, large upload bodies streamed to a temporary file, every handler run
// on the blocking pool, and a graceful shutdown that lets requests in progress finish.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "application/shared/expected.hpp"
#include "host/http/router.hpp"
#include "host/net/runtime.hpp"

namespace orvane::host::net {

class UpgradeAcceptor;

class HttpServer {
public:
    HttpServer(Runtime& runtime, std::shared_ptr<const http::Router> router, std::filesystem::path upload_dir);
    ~HttpServer();

    // Binds a listener to the first address that "host" resolves to and accepts; the result is
    // the port actually bound, or the error text.
    app::Expected<std::uint16_t, std::string> bind(const std::string& host, std::uint16_t port);
    void set_upgrade_acceptor(std::shared_ptr<UpgradeAcceptor> acceptor);
    void start();
    // Stops accepting, closes idle connections, lets the others finish their exchange, and calls
    // `drained` once no HTTP connection is left. Upgraded connections are not waited for.
    void shutdown(std::function<void()> drained);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace orvane::host::net
