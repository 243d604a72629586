#pragma once
// The store of the data directory: the host database and the small JSON files that features
// persist through it. One instance, opened at start-up and shared.
//
// Every database call holds the database lock for its whole duration. Each JSON file has a lock
// of its own, so two writes of one file never overlap and read-modify-write changes
// (update_devices, set_track_override) never lose each other's updates. Loads take no lock: files
// are replaced by rename, so a reader always sees a whole file.
//
// Failures are returned, not hidden: callers that choose to carry on with their state in memory
// may drop them.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "application/shared/expected.hpp"
#include "domain/host/server_config.hpp"
#include "infrastructure/storage/db.hpp"
#include "infrastructure/storage/json_file.hpp"
#include "infrastructure/storage/track_override.hpp"

namespace orvane::infra::storage {

inline constexpr const char* kDatabaseFile = "orvane.db";
inline constexpr const char* kSettingsFile = "settings.json";
inline constexpr const char* kDevicesFile = "devices.json";
inline constexpr const char* kLiveStateFile = "live_state.json";
inline constexpr const char* kRecordingsFile = "recordings.json";
inline constexpr const char* kTracksFile = "tracks.json";

// The storage keeps at most this many history entries, the newest by id.
inline constexpr std::int64_t kHistoryLimit = 200;

class Storage {
public:
    // Creates the data directory when missing and opens the database in it. A folder that
    // cannot be created fails with SQLITE_CANTOPEN and "cannot create data dir {path}: {error}".
    // Temporaries that earlier versions left beside the JSON files under random names go.
    static app::Expected<std::shared_ptr<Storage>, DbError> open(const std::filesystem::path& dir);

    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // The data directory exactly as given to open.
    const std::filesystem::path& dir() const { return dir_; }

    // Database.
    DbResult<StoredPlans> load_plans();
    DbResult<app::Done> save_plans(const std::vector<StoredPlan>& plans, const std::optional<std::string>& active_id);
    DbResult<std::vector<StoredHistoryEntry>> load_history();  // newest first
    DbResult<app::Done> push_history(std::uint64_t timestamp, const nlohmann::json& slide);
    DbResult<app::Done> clear_history();

    // Empties the database and removes the five JSON files; failures are ignored.
    void wipe();

    // "settings.json"; none when missing or unreadable.
    std::optional<domain::host::ServerConfig> load_config() const;
    WriteResult save_config(const domain::host::ServerConfig& config);

    // "devices.json": an object with "sessions" and "monitors" (in that order), each an object;
    // both empty when the file is missing or unreadable. The file holds session tokens and is
    // written readable by the owner only.
    nlohmann::ordered_json load_devices() const;
    WriteResult save_devices(const nlohmann::ordered_json& store);
    // Reads, changes and writes the store under the file's lock. `change` must not call back
    // into the device methods of this storage.
    WriteResult update_devices(const std::function<void(nlohmann::ordered_json& store)>& change);

    // "live_state.json" (an object) and "recordings.json" (an array); read back with read_json.
    // `readable` tells whether the file now on disk is a live state its owner can read; one that
    // is not is kept as "live_state.json.bad" before it is replaced. Unset: anything that parses.
    WriteResult save_live_state(const nlohmann::json& state,
                                std::function<bool(std::string_view text)> readable = nullptr);
    WriteResult save_recordings(const std::vector<nlohmann::json>& recordings);

    // "tracks.json"; empty when missing or unreadable.
    TrackOverrides load_track_overrides() const;
    // Stores the override under the key, replacing the old one whole; an absent or empty
    // override removes the key. The whole map is rewritten.
    WriteResult set_track_override(const std::string& key, const std::optional<TrackOverride>& entry);

private:
    enum class File { Settings, Devices, LiveState, Recordings, Tracks, Count };

    Storage(std::filesystem::path dir, DbConnection db) : dir_(std::move(dir)), db_(std::move(db)) {}

    std::filesystem::path path_of(File file) const;
    std::mutex& lock_of(File file) { return file_locks_[static_cast<std::size_t>(file)]; }
    // Writes "devices.json"; the caller holds its lock.
    WriteResult write_devices(const nlohmann::ordered_json& store);

    std::filesystem::path dir_;
    std::mutex db_mutex_;
    DbConnection db_;
    db::StatementCache statements_;  // of db_, under db_mutex_; finalized before db_ closes
    std::array<std::mutex, static_cast<std::size_t>(File::Count)> file_locks_;
    std::optional<FileStamp> live_state_written_;  // under the live state file's lock
};

}  // namespace orvane::infra::storage
