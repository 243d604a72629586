#pragma once
// The history of shown slides in the host database's history table, newest first.
#include <memory>

#include "application/broadcast/ports.hpp"
#include "infrastructure/broadcast/broadcast_storage.hpp"

namespace orvane::infra::broadcast {

class StorageHistoryRepository final : public app::broadcast::HistoryRepository {
public:
    // Without a storage, load gives nothing and push and clear do nothing.
    explicit StorageHistoryRepository(std::shared_ptr<BroadcastStorage> storage) : storage_(std::move(storage)) {}

    std::vector<domain::broadcast::HistoryEntry> load(std::size_t limit) override;
    void push(const domain::broadcast::HistoryEntry& entry) override;
    void clear() override;

private:
    std::shared_ptr<BroadcastStorage> storage_;
};

}  // namespace orvane::infra::broadcast
