/*
 * Lets code that stores live broadcast state run against a map and a vector, both public so that a
 * test can seed and inspect them. Reads parse the stored text on each call, so text put in raw
 * through write_live_state goes through the same parser as saved state.
 */
#pragma once
// The data-directory operations of the live stores, in memory: files are texts by path, the
// history table a list of rows with growing ids.
#include <algorithm>
#include <map>

#include "infrastructure/broadcast/broadcast_storage.hpp"

namespace orvane::test {

class MemoryBroadcastStorage final : public infra::broadcast::BroadcastStorage {
public:
    std::map<std::filesystem::path, std::string> files;
    std::vector<infra::broadcast::StoredHistoryRow> rows;  // oldest first, as inserted

    std::filesystem::path dir() const override { return "/data"; }
    std::optional<nlohmann::json> read_json(const std::filesystem::path& path) const override {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        // With exceptions turned off, malformed text comes back as a discarded value, which the
        // next check turns into nullopt, as for a missing file.
        auto value = nlohmann::json::parse(it->second, nullptr, false);
        if (value.is_discarded()) return std::nullopt;
        return value;
    }
    void save_live_state(const nlohmann::json& value, std::function<bool(std::string_view)>) override { files[dir() / "live_state.json"] = value.dump(2); }
    std::vector<infra::broadcast::StoredHistoryRow> load_history() override {
        // Newest first, the reverse of the stored order.
        std::vector<infra::broadcast::StoredHistoryRow> out(rows.rbegin(), rows.rend());
        if (out.size() > 200) out.resize(200);
        return out;
    }
    void push_history(std::uint64_t timestamp, const nlohmann::json& slide) override {
        rows.push_back({timestamp, slide});
        // With 201 rows, end() - 200 is begin() + 1, so just the oldest row goes.
        if (rows.size() > 200) rows.erase(rows.begin(), rows.end() - 200);
    }
    void clear_history() override { rows.clear(); }

    // Throws std::out_of_range while no live state has been written.
    std::string live_state_text() const { return files.at("/data/live_state.json"); }
    void write_live_state(const std::string& text) { files["/data/live_state.json"] = text; }
};

}  // namespace orvane::test
