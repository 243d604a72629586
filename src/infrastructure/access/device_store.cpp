/*
 * Converts the device document between JSON and the two maps of a DeviceStore, and serves the
 * repository's loads and saves through that conversion. Reading is all or nothing: one record that
 * does not fit makes the whole document nullopt, which the repository turns into an empty store. A
 * load parses the whole document and hands out one map. A save goes through update, which parses,
 * replaces one map and serialises both inside the file store's callback. Withheld tokens are
 * filtered only when sessions are loaded.
 */
#include "infrastructure/access/device_store.hpp"

namespace orvane::infra::access {

using domain::access::MonitorAssignment;
using domain::access::Session;
using Json = nlohmann::ordered_json;

namespace {
// A missing key, a null and a value of another type all give nullopt; an empty string passes.
std::optional<std::string> required_text(const Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<Session> session_from_json(const Json& record) {
    if (!record.is_object()) return std::nullopt;
    auto role_text = required_text(record, "role");
    auto device_id = required_text(record, "deviceId");
    auto device_name = required_text(record, "deviceName");
    if (!role_text || !device_id || !device_name) return std::nullopt;
    auto role = domain::access::parse_user_role(*role_text);
    if (!role) return std::nullopt;
    return Session{std::move(*device_id), std::move(*device_name), *role};
}

// false when the record does not fit; a missing or null key is absent.
bool monitor_from_json(const Json& record, MonitorAssignment& out) {
    // out is filled while the keys are read, so after a false return it may already hold a name;
    // the caller drops it.
    if (!record.is_object()) return false;
    if (auto it = record.find("name"); it != record.end() && !it->is_null()) {
        if (!it->is_string()) return false;
        out.name = it->get<std::string>();
    }
    if (auto it = record.find("monitorType"); it != record.end() && !it->is_null()) {
        if (!it->is_string()) return false;
        // An unknown type text refuses the record instead of reading as "no type", and the whole
        // document with it.
        out.monitor_type = domain::access::parse_monitor_type(it->get<std::string>());
        if (!out.monitor_type) return false;
    }
    return true;
}
}  // namespace

std::optional<DeviceStore> device_store_from_json(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    DeviceStore store;
    if (auto it = json.find("sessions"); it != json.end()) {
        // A key that is present must hold an object: a document without "sessions" gives an empty
        // map, but "sessions": null gives nullopt.
        if (!it->is_object()) return std::nullopt;
        for (const auto& [token, record] : it->items()) {
            auto session = session_from_json(record);
            if (!session) return std::nullopt;
            store.sessions.emplace(token, std::move(*session));
        }
    }
    if (auto it = json.find("monitors"); it != json.end()) {
        if (!it->is_object()) return std::nullopt;
        for (const auto& [device_id, record] : it->items()) {
            MonitorAssignment assignment;
            if (!monitor_from_json(record, assignment)) return std::nullopt;
            store.monitors.emplace(device_id, std::move(assignment));
        }
    }
    return store;
}

Json device_store_to_json(const DeviceStore& store) {
    // Starts as an object, so an empty map is written as {} and not as null, which
    // device_store_from_json refuses.
    Json sessions = Json::object();
    for (const auto& [token, s] : store.sessions) {
        Json record;
        record["role"] = std::string(domain::access::wire_text(s.role));
        record["deviceId"] = s.device_id;
        record["deviceName"] = s.device_name;
        sessions[token] = std::move(record);
    }
    Json monitors = Json::object();
    for (const auto& [device_id, m] : store.monitors) {
        // Unlike a session, a monitor may have no key to write; the explicit object makes that {}
        // and not null, which monitor_from_json would refuse.
        Json record = Json::object();
        if (m.name) record["name"] = *m.name;
        if (m.monitor_type) record["monitorType"] = std::string(domain::access::wire_text(*m.monitor_type));
        monitors[device_id] = std::move(record);
    }
    Json out;
    out["sessions"] = std::move(sessions);
    out["monitors"] = std::move(monitors);
    return out;
}

StorageDeviceRepository::StorageDeviceRepository(std::shared_ptr<DeviceFileStore> store,
                                                 std::set<std::string> withheld_tokens)
    : store_(std::move(store)), withheld_(std::move(withheld_tokens)) {}

DeviceStore StorageDeviceRepository::load() {
    if (!store_) return {};
    return device_store_from_json(store_->load_devices()).value_or(DeviceStore{});
}

void StorageDeviceRepository::update(const std::function<void(DeviceStore&)>& change) {
    if (!store_) return;
    // Parsing happens inside the callback, on the content the file store passes in, so the map
    // that change leaves alone comes from the file and not from an earlier load. The lambda holds
    // change by reference, so update_devices has to run it before it returns.
    store_->update_devices([&](Json& json) {
        auto store = device_store_from_json(json).value_or(DeviceStore{});
        change(store);
        json = device_store_to_json(store);
    });
}

app::access::SessionMap StorageDeviceRepository::load_sessions() {
    auto sessions = load().sessions;
    // Works on the loaded copy; the file still holds the withheld sessions after this.
    std::erase_if(sessions, [&](const auto& entry) { return withheld_.contains(entry.first); });
    return sessions;
}

void StorageDeviceRepository::save_sessions(const app::access::SessionMap& sessions) {
    // The given map replaces the stored one whole: a token missing from it is gone from the file
    // afterwards.
    update([&](DeviceStore& store) { store.sessions = sessions; });
}

app::access::MonitorMap StorageDeviceRepository::load_monitors() { return load().monitors; }

void StorageDeviceRepository::save_monitors(const app::access::MonitorMap& monitors) {
    update([&](DeviceStore& store) { store.monitors = monitors; });
}

}  // namespace orvane::infra::access
