/*
 * Ties the data directory's database and JSON files to operations that run under the right lock.
 * For settings, devices and tracks, one function per file turns text into a value, and both the
 * load and the `readable` check of the save go through it. So a file that a load treats as
 * unreadable is also the one that write_json keeps as a damaged copy before replacing it. Saves
 * take the file's lock before calling write_json, which needs writes of one path not to overlap.
 */
#include "infrastructure/storage/storage.hpp"

#include "infrastructure/fs/os_error.hpp"
#include "infrastructure/json/json_text.hpp"
#include "infrastructure/storage/server_config_json.hpp"

namespace orvane::infra::storage {

namespace {

using Json = nlohmann::ordered_json;
using domain::host::ServerConfig;

std::optional<Json> parse_file_text(std::string_view text) {
    return json::parse_ordered(text, json::DuplicateKeys::Refuse);
}

std::optional<ServerConfig> config_of(std::string_view text) {
    auto value = parse_file_text(text);
    if (!value) return std::nullopt;
    return server_config_from_json(*value);
}

Json empty_device_store() {
    Json store = Json::object();
    store["sessions"] = Json::object();
    store["monitors"] = Json::object();
    return store;
}

// The two maps of "devices.json"; a map that is present but not an object makes it unreadable.
std::optional<Json> device_store_of(const Json& value) {
    // Only the two known maps are copied into a fresh store, so other keys are dropped and the
    // order is fixed. For example, {"monitors": {}, "x": 1} becomes {"sessions": {}, "monitors":
    // {}}, while {"sessions": null} is unreadable because null is not an object.
    if (!value.is_object()) return std::nullopt;
    Json store = empty_device_store();
    for (const char* key : {"sessions", "monitors"}) {
        auto it = value.find(key);
        if (it == value.end()) continue;
        if (!it->is_object()) return std::nullopt;
        store[key] = *it;
    }
    return store;
}

std::optional<Json> devices_of(std::string_view text) {
    auto value = parse_file_text(text);
    if (!value) return std::nullopt;
    return device_store_of(*value);
}

std::optional<TrackOverrides> tracks_of(std::string_view text) {
    auto value = parse_file_text(text);
    if (!value) return std::nullopt;
    return track_overrides_from_json(*value);
}

JsonWriteOptions settings_options() {
    return {fs::kSharedFileMode, [](std::string_view text) { return config_of(text).has_value(); }};
}

JsonWriteOptions devices_options() {
    // The mode applies to the newly written file, so each save must pass it again to keep the file
    // private.
    return {fs::kPrivateFileMode, [](std::string_view text) { return devices_of(text).has_value(); }};
}

JsonWriteOptions tracks_options() {
    return {fs::kSharedFileMode, [](std::string_view text) { return tracks_of(text).has_value(); }};
}


}  // namespace

// Earlier versions wrote each file through a temporary of a new random name
// ("settings.json.c78c646a.tmp"), which a killed process left behind for good; the one for
// "devices.json" holds session tokens.
static void remove_stale_temporaries(const std::filesystem::path& dir) {
    std::error_code ec;
    // Matches are collected first and removed after the walk, because a directory iterator gives
    // no firm promise about entries that change while it runs.
    std::vector<std::filesystem::path> stale;
    // The error-code forms do not throw for a folder that cannot be listed: the loop just ends,
    // and what was found so far is still removed.
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        auto name = it->path().filename().string();
        for (const char* file : {kSettingsFile, kDevicesFile, kLiveStateFile, kRecordingsFile, kTracksFile}) {
            // The ".bad" copies are matched too, since their temporaries carry the longer name,
            // such as "settings.json.bad" plus a random part.
            auto bad = damaged_copy_path(file).string();
            if (fs::is_unique_temp_of(name, file) || fs::is_unique_temp_of(name, bad)) stale.push_back(it->path());
        }
    }
    for (const auto& path : stale) std::filesystem::remove(path, ec);
}

app::Expected<std::shared_ptr<Storage>, DbError> Storage::open(const std::filesystem::path& dir) {
    std::error_code ec;
    // An existing folder is not an error here. The folder has to be there before the clean-up
    // lists it and the database is opened in it.
    std::filesystem::create_directories(dir, ec);
    if (ec) return app::fail(DbError{db::kCantOpen, "cannot create data dir " + dir.string() + ": " + fs::os_error_text(ec)});
    // Runs before this Storage exists, so none of its own writes can be under way.
    remove_stale_temporaries(dir);
    auto conn = db::open(dir / kDatabaseFile);
    if (!conn) return app::fail(std::move(conn.error()));
    // The constructor is private, which std::make_shared could not reach, hence the plain new.
    return std::shared_ptr<Storage>(new Storage(dir, std::move(*conn)));
}

std::filesystem::path Storage::path_of(File file) const {
    switch (file) {
        case File::Settings: return dir_ / kSettingsFile;
        case File::Devices: return dir_ / kDevicesFile;
        case File::LiveState: return dir_ / kLiveStateFile;
        case File::Recordings: return dir_ / kRecordingsFile;
        case File::Tracks: return dir_ / kTracksFile;
        // Count is only the size of the lock array and names no file; it falls through to the
        // folder itself.
        case File::Count: break;
    }
    return dir_;
}

DbResult<StoredPlans> Storage::load_plans() {
    std::lock_guard lock(db_mutex_);
    return db::load_plans(db_.get());
}

DbResult<app::Done> Storage::save_plans(const std::vector<StoredPlan>& plans,
                                        const std::optional<std::string>& active_id) {
    std::lock_guard lock(db_mutex_);
    return db::replace_plans(db_.get(), plans, active_id);
}

DbResult<std::vector<StoredHistoryEntry>> Storage::load_history() {
    std::lock_guard lock(db_mutex_);
    return db::load_history(db_.get(), kHistoryLimit);
}

DbResult<app::Done> Storage::push_history(std::uint64_t timestamp, const nlohmann::json& slide) {
    std::lock_guard lock(db_mutex_);
    // The cached statements belong to this connection, so they are used under the same lock as the
    // connection.
    return db::insert_history(db_.get(), statements_, timestamp, slide, kHistoryLimit);
}

DbResult<app::Done> Storage::clear_history() {
    std::lock_guard lock(db_mutex_);
    return db::clear_history(db_.get());
}

void Storage::wipe() {
    {
        // The inner block releases the database lock before the first file lock is taken, so wipe
        // never holds two locks at once and cannot deadlock with a save. It is therefore not one
        // atomic step: a save that comes in between can write its file again.
        std::lock_guard lock(db_mutex_);
        (void)db::wipe(db_.get());
    }
    for (File file : {File::Settings, File::Devices, File::LiveState, File::Recordings, File::Tracks}) {
        std::lock_guard lock(lock_of(file));
        std::error_code ignored;
        // Removing a file that does not exist is not an error, so a partly filled folder is
        // handled the same way.
        std::filesystem::remove(path_of(file), ignored);
    }
}

std::optional<ServerConfig> Storage::load_config() const {
    auto text = read_text_file(path_of(File::Settings));
    if (!text) return std::nullopt;
    return config_of(*text);
}

WriteResult Storage::save_config(const ServerConfig& config) {
    std::lock_guard lock(lock_of(File::Settings));
    return write_json(path_of(File::Settings), server_config_to_json(config), settings_options());
}

nlohmann::ordered_json Storage::load_devices() const {
    auto text = read_text_file(path_of(File::Devices));
    if (!text) return empty_device_store();
    return devices_of(*text).value_or(empty_device_store());
}

WriteResult Storage::save_devices(const nlohmann::ordered_json& store) {
    std::lock_guard lock(lock_of(File::Devices));
    return write_devices(store);
}

WriteResult Storage::update_devices(const std::function<void(nlohmann::ordered_json& store)>& change) {
    std::lock_guard lock(lock_of(File::Devices));
    // load_devices takes no lock, so it can be called with the lock held. The write goes through
    // write_devices and not save_devices, which would lock the same non-recursive mutex again. If
    // `change` throws, nothing is written and the guard releases the lock.
    Json store = load_devices();
    change(store);
    return write_devices(store);
}

WriteResult Storage::write_devices(const nlohmann::ordered_json& store) {
    // Rebuilding the store guarantees that the file passes devices_of at the next load: a map that
    // is missing or not an object is written as {}, and other keys are left out.
    Json whole = empty_device_store();
    for (const char* key : {"sessions", "monitors"})
        if (auto it = store.find(key); it != store.end() && it->is_object()) whole[key] = *it;
    return write_json(path_of(File::Devices), whole, devices_options());
}

WriteResult Storage::save_live_state(const nlohmann::json& state, std::function<bool(std::string_view)> readable) {
    std::lock_guard lock(lock_of(File::LiveState));
    JsonWriteOptions options;
    options.readable = std::move(readable);
    // Written at every change of the live screen: read back only when something else touched it.
    options.written = &live_state_written_;
    // Written at every change of the live screen: the file is synced before the rename, so a
    // power loss leaves the previous state or this one; the folder's sync would only decide which.
    options.folder = fs::FolderSync::Skip;
    return write_json(path_of(File::LiveState), state, options);
}

WriteResult Storage::save_recordings(const std::vector<nlohmann::json>& recordings) {
    // Starts as an array because a default json value is null: with no recordings the file must
    // hold [] and not null. The list is built before the lock is taken, to hold the lock only for
    // the write.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& item : recordings) list.push_back(item);
    std::lock_guard lock(lock_of(File::Recordings));
    return write_json(path_of(File::Recordings), list);
}

TrackOverrides Storage::load_track_overrides() const {
    auto text = read_text_file(path_of(File::Tracks));
    if (!text) return {};
    return tracks_of(*text).value_or(TrackOverrides{});
}

WriteResult Storage::set_track_override(const std::string& key, const std::optional<TrackOverride>& entry) {
    std::lock_guard lock(lock_of(File::Tracks));
    // An unreadable file loads as an empty map, so the new file then holds just this change; the
    // old text survives as the damaged copy, because tracks_options judges it by the same parse.
    auto map = load_track_overrides();
    if (!entry || entry->empty())
        map.erase(key);
    else
        map[key] = *entry;
    return write_json(path_of(File::Tracks), track_overrides_to_json(map), tracks_options());
}

}  // namespace orvane::infra::storage
