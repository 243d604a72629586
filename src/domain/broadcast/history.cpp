/*
 * Keeps entries newest first by inserting at the front and cutting the tail to the limit.
 */
#include "domain/broadcast/history.hpp"

#include <algorithm>

namespace orvane::domain::broadcast {

History History::restore(std::vector<HistoryEntry> entries, std::size_t limit) {
    History h(limit);
    if (entries.size() > limit) entries.resize(limit);
    h.entries_ = std::move(entries);
    return h;
}

HistoryEntry History::record(const RawJson& slide, std::uint64_t timestamp) {
    HistoryEntry entry{slide, timestamp};
    entries_.insert(entries_.begin(), entry);
    // Insertion adds one entry, so at most one is cut. With a limit of 0 nothing stays stored, yet
    // the entry is still returned.
    if (entries_.size() > limit_) entries_.resize(limit_);
    return entry;
}

std::vector<HistoryEntry> History::recent(std::size_t limit) const {
    auto n = std::min(limit, entries_.size());
    return {entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace orvane::domain::broadcast
