#pragma once
// The few data-directory operations the live stores need; the host storage provides them. The
// stores hold this narrow view so they can be tested without a database.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace orvane::infra::broadcast {

struct StoredHistoryRow {
    std::uint64_t timestamp = 0;
    nlohmann::json slide;  // null when the stored text did not parse
};

class BroadcastStorage {
public:
    virtual ~BroadcastStorage() = default;
    virtual std::filesystem::path dir() const = 0;
    // One JSON value from a file; nothing when it is missing, unreadable or not JSON.
    virtual std::optional<nlohmann::json> read_json(const std::filesystem::path& path) const = 0;
    // Writes "live_state.json" atomically; errors are dropped.
    // `readable` says whether the text now in the file is a live state this server can read.
    virtual void save_live_state(const nlohmann::json& value, std::function<bool(std::string_view)> readable) = 0;
    // The newest 200 rows, newest first; empty on any error.
    virtual std::vector<StoredHistoryRow> load_history() = 0;
    // Inserts one row and trims to the newest 200; errors are dropped.
    virtual void push_history(std::uint64_t timestamp, const nlohmann::json& slide) = 0;
    virtual void clear_history() = 0;
};

}  // namespace orvane::infra::broadcast
