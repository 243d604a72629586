/*
 * Turns raw input candidates into the ordered device list. Names are deduplicated and filtered
 * before the default moves to the front, and ids are numbered last, from the final positions. An
 * id can therefore shift between listings, while the raw name paired with it does not depend on
 * position.
 */
#include "infrastructure/recording/input_devices.hpp"

#include <algorithm>
#include <set>

#include "infrastructure/audio/device_names.hpp"

namespace orvane::infra::recording {

namespace {

struct Entry {
    std::string raw;
    unsigned channels;
    bool is_default;
};

}  // namespace

std::vector<std::pair<InputDevice, std::string>> list_input_devices(
    const std::vector<InputCandidate>& candidates, const std::optional<std::string>& default_name,
    const std::function<std::string(std::string_view raw)>& readable_name) {
    std::vector<Entry> all;
    std::set<std::string, std::less<>> seen;
    for (const auto& c : candidates) {
        if (c.raw_name.empty() || !seen.insert(c.raw_name).second) continue;
        // An unknown count, 1 and 2 all become 2, while 32 stays 32.
        unsigned channels = c.channels && *c.channels >= 3 ? *c.channels : 2;
        all.push_back({c.raw_name, channels, default_name && c.raw_name == *default_name});
    }
    std::vector<Entry> kept;
    std::copy_if(all.begin(), all.end(), std::back_inserter(kept), [](const Entry& e) { return e.is_default || !audio::is_plumbing_device(e.raw); });
    // The filter copied its entries, so `all` is still complete here and can be moved as the
    // fallback.
    if (kept.empty()) kept = std::move(all);
    // Stable, so the other devices keep ALSA's order behind the default.
    std::stable_partition(kept.begin(), kept.end(), [](const Entry& e) { return e.is_default; });

    std::vector<std::pair<InputDevice, std::string>> out;
    for (std::size_t i = 0; i < kept.size(); ++i)
        out.push_back({InputDevice{"input-device-" + std::to_string(i + 1), readable_name(kept[i].raw), kept[i].channels},
                       kept[i].raw});
    if (out.empty()) {
        for (auto [id, name, channels] : {std::tuple{"wasapi-input-1", "Line In (Behringer X32 USB Audio)", 32u},
                                          std::tuple{"wasapi-input-2", "Microphone (Realtek)", 2u}})
            out.push_back({InputDevice{id, name, channels}, name});
    }
    return out;
}

}  // namespace orvane::infra::recording
