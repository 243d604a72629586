#pragma once
// The HTTP/1.1 server: one coroutine per connection, the body limit chosen from the route
// before the body is read, large upload bodies streamed to a temporary file, handlers that may
// block run on the blocking pool and the others on the worker thread, and a graceful shutdown
// that lets requests in progress finish.
// Bodies whose framing is ambiguous are refused and the connection closed; when descriptors run
// out, accepting pauses and the connections waiting longest for their headers are closed.
#include <chrono>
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

// How long a connection may keep a descriptor without a request going forward.
struct ConnectionTimeouts {
    // Keep-alive: from the connection's start or the previous answer to the first byte of a request.
    std::chrono::milliseconds idle = std::chrono::seconds(75);
    // From a request's first byte (or the previous answer, when it was already sent behind it)
    // to its complete headers, so that headers sent slowly cannot hold a descriptor for long.
    std::chrono::milliseconds headers = std::chrono::seconds(15);
};

// Removes the request bodies spooled to `upload_dir` that a killed server left behind; only for
// start-up, before a server uses the folder.
void remove_spooled_uploads(const std::filesystem::path& upload_dir);

class HttpServer {
public:
    HttpServer(Runtime& runtime, std::shared_ptr<const http::Router> router, std::filesystem::path upload_dir,
               ConnectionTimeouts timeouts = {});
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
