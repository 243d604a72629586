/*
 * Keeps one JSON value behind a mutex in place of a file. Loading returns a copy, so changing it
 * has no effect until it is saved.
 */
#pragma once
// "devices.json" held in memory, for tests of everything built over the device store.
#include <mutex>

#include "infrastructure/access/device_store.hpp"

namespace orvane::infra::access::testing {

class MemoryDeviceFileStore final : public DeviceFileStore {
public:
    explicit MemoryDeviceFileStore(nlohmann::ordered_json content = nlohmann::ordered_json::object())
        : content_(std::move(content)) {}

    nlohmann::ordered_json load_devices() override {
        std::lock_guard lock(mu_);
        return content_;
    }
    void save_devices(const nlohmann::ordered_json& store) override {
        std::lock_guard lock(mu_);
        content_ = store;
    }
    // The change runs with the mutex held, so it must not call this store again: std::mutex is not
    // recursive.
    void update_devices(std::function<void(nlohmann::ordered_json&)> change) override {
        std::lock_guard lock(mu_);
        change(content_);
    }

private:
    std::mutex mu_;
    nlohmann::ordered_json content_;
};

}  // namespace orvane::infra::access::testing
