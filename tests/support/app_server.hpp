#pragma once
// The whole server in this process: every service composed over a fresh data directory, the
// router, the WebSocket endpoint and the player ticker, listening on 127.0.0.1 at a free port.
// Requests from the test count as the host computer itself (an admin).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "host/composition/app_context.hpp"
#include "support/server_process.hpp"

namespace orvane::test {

class AppServer {
public:
    // `prepare` runs on the data directory before composition, to lay down files the start-up
    // reads. Test endpoints (fixture sessions, the reset route) are on.
    explicit AppServer(std::function<void(const std::filesystem::path& data_dir)> prepare = {});
    ~AppServer();
    AppServer(const AppServer&) = delete;
    AppServer& operator=(const AppServer&) = delete;

    bool started() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }
    const std::filesystem::path& data_dir() const { return dir_.path(); }
    host::composition::AppContext& context() { return *context_; }

private:
    struct Impl;
    TempDir dir_;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<host::composition::AppContext> context_;
    std::uint16_t port_ = 0;
};

}  // namespace orvane::test
