/*
 * Gives the broadcast storage code its JSON file reads and its history rows from the shared
 * storage.
 */
#include "host/adapters/storage_adapters.hpp"

#include "infrastructure/storage/json_file.hpp"

namespace orvane::host::adapters {

std::optional<nlohmann::json> StorageBroadcastFiles::read_json(const std::filesystem::path& path) const {
    return infra::storage::read_json(path);
}

std::vector<infra::broadcast::StoredHistoryRow> StorageBroadcastFiles::load_history() {
    std::vector<infra::broadcast::StoredHistoryRow> rows;
    auto loaded = storage_->load_history();
    // A history that could not be loaded looks the same to the caller as an empty one.
    if (!loaded) return rows;
    for (auto& e : *loaded) rows.push_back({e.timestamp, std::move(e.slide)});
    return rows;
}

}  // namespace orvane::host::adapters
