#pragma once
// "devices.json": the sessions of paired devices and the monitor assignments of displays, and
// the repository that keeps the access service's maps in it.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "application/access/access_ports.hpp"

namespace orvane::infra::access {

struct DeviceStore {
    app::access::SessionMap sessions;
    app::access::MonitorMap monitors;
};

// nullopt when the content does not fit the format; a missing "sessions" or "monitors" is empty.
std::optional<DeviceStore> device_store_from_json(const nlohmann::ordered_json& json);
// "sessions" before "monitors"; a monitor writes only the keys it has.
nlohmann::ordered_json device_store_to_json(const DeviceStore& store);

// The storage's operations on "devices.json": reads tolerate a missing or broken file (then
// the value is empty), writes are atomic, and an update reads, changes and writes under the
// storage's lock for the file.
class DeviceFileStore {
public:
    virtual ~DeviceFileStore() = default;
    virtual nlohmann::ordered_json load_devices() = 0;
    virtual void save_devices(const nlohmann::ordered_json& store) = 0;
    virtual void update_devices(std::function<void(nlohmann::ordered_json&)> change) = 0;
};

// A file that does not fit the format reads as no sessions and no monitors. Each save replaces
// one of the two maps and keeps the other as the file held it.
class StorageDeviceRepository final : public app::access::DeviceRepository {
public:
    // Sessions stored under a withheld token are not loaded: the fixture sessions of the test
    // configuration must not open the server while test mode is off. Without a store, loads
    // are empty and saves do nothing.
    explicit StorageDeviceRepository(std::shared_ptr<DeviceFileStore> store, std::set<std::string> withheld_tokens = {});

    app::access::SessionMap load_sessions() override;
    void save_sessions(const app::access::SessionMap& sessions) override;
    app::access::MonitorMap load_monitors() override;
    void save_monitors(const app::access::MonitorMap& monitors) override;

private:
    DeviceStore load();
    void update(const std::function<void(DeviceStore&)>& change);

    std::shared_ptr<DeviceFileStore> store_;
    std::set<std::string> withheld_;
};

}  // namespace orvane::infra::access
