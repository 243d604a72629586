#pragma once
// The whole server in this process: composed over a data directory and serving on a free port
// of loopback, with or without the test endpoints, the WebSocket endpoint and the player ticker
// included. A second instance on the same directory is the server after a restart.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "host/composition/app_context.hpp"

namespace orvane::test {

class AppServer {
public:
    AppServer(const std::filesystem::path& data_dir, bool test_endpoints = true,
              host::adapters::RegistrySetup registry = {});
    ~AppServer();
    AppServer(const AppServer&) = delete;
    AppServer& operator=(const AppServer&) = delete;

    std::uint16_t port() const;
    host::composition::AppContext& context();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::test
