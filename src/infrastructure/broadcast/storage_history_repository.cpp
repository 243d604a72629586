/*
 * Converts between history entries, whose slides are JSON text, and storage rows, whose slides are
 * parsed JSON, keeping the order the storage gives.
 */
#include "infrastructure/broadcast/storage_history_repository.hpp"

#include "infrastructure/json/json_text.hpp"

namespace orvane::infra::broadcast {

using nlohmann::json;

std::vector<domain::broadcast::HistoryEntry> StorageHistoryRepository::load(std::size_t limit) {
    std::vector<domain::broadcast::HistoryEntry> out;
    if (!storage_) return out;
    for (const auto& row : storage_->load_history()) {
        if (out.size() >= limit) break;
        out.push_back({row.slide.dump(-1, ' ', false, json::error_handler_t::replace), row.timestamp});
    }
    return out;
}

void StorageHistoryRepository::push(const domain::broadcast::HistoryEntry& entry) {
    if (!storage_) return;
    // Text that does not parse is stored as null, so the entry keeps its timestamp and loads back
    // as the text "null".
    storage_->push_history(entry.timestamp, infra::json::parse(entry.slide).value_or(json(nullptr)));
}

void StorageHistoryRepository::clear() {
    if (storage_) storage_->clear_history();
}

}  // namespace orvane::infra::broadcast
