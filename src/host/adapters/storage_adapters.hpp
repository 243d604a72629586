/*
 * Forwards the broadcast feature's and the device list's reads and writes to a shared Storage
 * object, each through an interface that shows just the calls that feature needs. The adapters
 * hold no data of their own, so two of them built over one Storage work on the same store. Calls
 * go straight through the pointer without a check, so it must not be null.
 */
#pragma once
// The features' narrow views of the one data-directory store.
#include <memory>

#include "infrastructure/access/device_store.hpp"
#include "infrastructure/broadcast/broadcast_storage.hpp"
#include "infrastructure/storage/storage.hpp"

namespace orvane::host::adapters {

class StorageBroadcastFiles final : public infra::broadcast::BroadcastStorage {
public:
    explicit StorageBroadcastFiles(std::shared_ptr<infra::storage::Storage> storage) : storage_(std::move(storage)) {}
    std::filesystem::path dir() const override { return storage_->dir(); }
    std::optional<nlohmann::json> read_json(const std::filesystem::path& path) const override;
    void save_live_state(const nlohmann::json& value, std::function<bool(std::string_view)> readable) override {
        storage_->save_live_state(value, std::move(readable));
    }
    std::vector<infra::broadcast::StoredHistoryRow> load_history() override;
    void push_history(std::uint64_t timestamp, const nlohmann::json& slide) override {
        storage_->push_history(timestamp, slide);
    }
    void clear_history() override { storage_->clear_history(); }

private:
    std::shared_ptr<infra::storage::Storage> storage_;
};

class StorageDeviceFiles final : public infra::access::DeviceFileStore {
public:
    explicit StorageDeviceFiles(std::shared_ptr<infra::storage::Storage> storage) : storage_(std::move(storage)) {}
    nlohmann::ordered_json load_devices() override { return storage_->load_devices(); }
    void save_devices(const nlohmann::ordered_json& store) override { storage_->save_devices(store); }
    // Takes the change as a function, so a caller need not pair load_devices with save_devices,
    // where a save made in between would be overwritten.
    void update_devices(std::function<void(nlohmann::ordered_json&)> change) override {
        storage_->update_devices(change);
    }

private:
    std::shared_ptr<infra::storage::Storage> storage_;
};

}  // namespace orvane::host::adapters
