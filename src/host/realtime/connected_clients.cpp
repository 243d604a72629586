/*
 * Keeps one entry per connection id in a map behind a mutex and hands out copies, so callers hold
 * no reference into it. A kick takes the entry out first and only then sends the id over the
 * broadcast channel.
 */
#include "host/realtime/connected_clients.hpp"

namespace orvane::host::realtime {

void ConnectedClients::register_client(ClientInfo info) {
    std::lock_guard lock(mu_);
    auto id = info.id;
    // A second registration under the same id replaces the entry.
    clients_[id] = std::move(info);
}

std::optional<ClientInfo> ConnectedClients::remove(const std::string& connection_id) {
    std::lock_guard lock(mu_);
    auto it = clients_.find(connection_id);
    if (it == clients_.end()) return std::nullopt;
    auto out = std::move(it->second);
    clients_.erase(it);
    return out;
}

std::vector<ClientInfo> ConnectedClients::list() const {
    std::lock_guard lock(mu_);
    std::vector<ClientInfo> out;
    out.reserve(clients_.size());
    for (const auto& [id, c] : clients_) out.push_back(c);
    return out;
}

std::size_t ConnectedClients::count() const {
    std::lock_guard lock(mu_);
    return clients_.size();
}

bool ConnectedClients::kick(const std::string& connection_id) {
    // Of two kicks for one id only the first finds the entry and sends. The lock of remove is
    // already released when send runs its wakers.
    if (!remove(connection_id)) return false;
    kicks_->send(connection_id);
    return true;
}

std::optional<ClientInfo> ConnectedClients::update(const std::string& connection_id,
                                                   const std::optional<std::string>& device_id,
                                                   const std::function<void(ClientInfo&)>& change) {
    std::lock_guard lock(mu_);
    ClientInfo* target = nullptr;
    if (auto it = clients_.find(connection_id); it != clients_.end()) {
        target = &it->second;
    } else if (device_id) {
        // The map is ordered by connection id, so the first match has the smallest id, not the
        // earliest connected_at.
        for (auto& [id, c] : clients_)
            if (c.device_id == *device_id && c.role == "display") {
                target = &c;
                break;
            }
    }
    if (!target) return std::nullopt;
    // Runs under mu_, so the callback must not call back into this registry.
    change(*target);
    return *target;
}

}  // namespace orvane::host::realtime
