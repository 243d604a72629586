#pragma once
#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvane::app::appearance {

// Removes the first entry whose id is exactly `id`, under the list's lock, and returns it; the
// entries after it move up one place. None when no entry has the id.
template <class Entry>
std::optional<Entry> take_first(std::vector<Entry>& list, std::mutex& mu, const std::string& id) {
    std::lock_guard lock(mu);
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.id == id; });
    if (it == list.end()) return std::nullopt;
    Entry taken = std::move(*it);
    list.erase(it);
    return taken;
}

}  // namespace orvane::app::appearance
