#pragma once
// The slides put on air, newest first, capped at a limit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "domain/shared/raw_json.hpp"

namespace orvane::domain::broadcast {

struct HistoryEntry {
    RawJson slide;  // the slide's JSON text as shown
    std::uint64_t timestamp = 0;  // milliseconds since the Unix epoch
    bool operator==(const HistoryEntry&) const = default;
};

class History {
public:
    History() = default;
    explicit History(std::size_t limit) : limit_(limit) {}

    // Keeps the first `limit` of the given entries (which arrive newest first).
    static History restore(std::vector<HistoryEntry> entries, std::size_t limit);
    // Puts a new entry in front, dropping the oldest beyond the limit; returns it for the store.
    HistoryEntry record(const RawJson& slide, std::uint64_t timestamp);
    std::vector<HistoryEntry> recent(std::size_t limit) const;
    void clear() { entries_.clear(); }

    std::size_t size() const { return entries_.size(); }
    std::size_t limit() const { return limit_; }
    const std::vector<HistoryEntry>& entries() const { return entries_; }

private:
    std::vector<HistoryEntry> entries_;
    std::size_t limit_ = 0;
};

}  // namespace orvane::domain::broadcast
