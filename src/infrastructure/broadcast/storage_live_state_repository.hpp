#pragma once
// The live session in "live_state.json": every change rewrites the whole file, and start-up
// reads it once. A file that does not fit is ignored whole, never half used.
#include <memory>

#include "application/broadcast/ports.hpp"
#include "infrastructure/broadcast/broadcast_storage.hpp"

namespace orvane::infra::broadcast {

inline constexpr const char* kLiveStateFile = "live_state.json";

class StorageLiveStateRepository final : public app::broadcast::LiveStateRepository {
public:
    // Without a storage, load gives nothing and save does nothing.
    explicit StorageLiveStateRepository(std::shared_ptr<BroadcastStorage> storage) : storage_(std::move(storage)) {}

    std::optional<domain::broadcast::LiveSession> load() override;
    void save(const domain::broadcast::LiveSession& session) override;

private:
    std::shared_ptr<BroadcastStorage> storage_;
};

// The stored record of a session, keys in ascending order; the typography is not stored.
nlohmann::json stored_live_state(const domain::broadcast::LiveSession& session);
// The session a stored value holds; nothing when any key does not fit.
std::optional<domain::broadcast::LiveSession> session_from_stored(const nlohmann::json& value);

}  // namespace orvane::infra::broadcast
