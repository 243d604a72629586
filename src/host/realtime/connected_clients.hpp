#pragma once
// The registry of live WebSocket connections, and the kick channel through which an admin
// closes one of them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/realtime/broadcast_channel.hpp"

namespace orvane::host::realtime {

struct ClientInfo {
    std::string id;  // "conn-" and a UUID: one per connection, not per device
    std::string device_id;
    std::string role;  // "admin", "operator" or "display"
    std::string device_name;
    std::string ip;
    std::uint64_t connected_at = 0;
    std::optional<std::string> status;
    std::optional<std::string> monitor_type;  // "general" or "stage"
};

class ConnectedClients {
public:
    static constexpr std::size_t kKickCapacity = 32;

    ConnectedClients() : kicks_(std::make_shared<BroadcastChannel>(kKickCapacity)) {}

    void register_client(ClientInfo info);
    std::optional<ClientInfo> remove(const std::string& connection_id);
    std::vector<ClientInfo> list() const;
    std::size_t count() const;
    // Removes the connection and tells its kick listener; false when there is no such connection.
    bool kick(const std::string& connection_id);
    // Applies the change to the connection with that id, or else to the first display
    // connection of the device; a copy of the changed entry, or none.
    std::optional<ClientInfo> update(const std::string& connection_id, const std::optional<std::string>& device_id,
                                     const std::function<void(ClientInfo&)>& change);
    const std::shared_ptr<BroadcastChannel>& kick_channel() const { return kicks_; }

private:
    mutable std::mutex mu_;
    std::map<std::string, ClientInfo> clients_;
    std::shared_ptr<BroadcastChannel> kicks_;
};

}  // namespace orvane::host::realtime
