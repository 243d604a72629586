/*
 * Turns raw device names into the choice list: repeated and plumbing names are dropped, the
 * default moves to the front, and ids are numbered from the resulting order. Each entry keeps its
 * raw name beside it, which the engine needs to open the device. Nothing is cached, so each call
 * enumerates the layer again.
 */
#include "infrastructure/audio/player/devices.hpp"

#include <algorithm>
#include <set>

#include "infrastructure/audio/player/virtual_output.hpp"

namespace orvane::infra::audio::player {

namespace {

struct Entry {
    std::string raw;
    bool is_default;
};

int sort_key(const Entry& e) {
    if (e.is_default) return 0;
    return e.raw == "pipewire" || e.raw == "default" ? 1 : 2;
}

}  // namespace

std::vector<OutputWithRaw> list_output_devices(const std::vector<std::string>& names,
                                               const std::optional<std::string>& default_name,
                                               const std::function<std::string(std::string_view raw)>& readable_name) {
    std::vector<Entry> all;
    std::set<std::string, std::less<>> seen;
    for (const auto& name : names) {
        if (name.empty() || !seen.insert(name).second) continue;
        all.push_back({name, default_name && name == *default_name});
    }
    std::vector<Entry> kept;
    std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
                 [](const Entry& e) { return e.is_default || !is_plumbing_device(e.raw); });
    // When the filter removed everything, the unfiltered list is used; `all` is not read after
    // this move.
    if (kept.empty()) kept = std::move(all);

    std::vector<OutputWithRaw> out;
    if (kept.empty()) {
        for (auto& d : placeholder_output_devices()) out.push_back({d, d.name});
        return out;
    }
    // A default name missing from the enumeration flags no entry, so the first kept one takes the
    // flag; `kept` is not empty here.
    if (std::none_of(kept.begin(), kept.end(), [](const Entry& e) { return e.is_default; })) kept.front().is_default = true;
    // Stable, so equal ranks stay in the layer's order: kept names "x", "pipewire" and a default
    // "default" become default, pipewire, x, with ids 1, 2, 3.
    std::stable_sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) { return sort_key(a) < sort_key(b); });
    for (std::size_t i = 0; i < kept.size(); ++i)
        out.push_back({app::media::OutputDevice{"soundcard-output-" + std::to_string(i + 1), readable_name(kept[i].raw),
                                                kept[i].is_default},
                       kept[i].raw});
    return out;
}

std::vector<OutputWithRaw> devices_with_raw(OutputLayer& layer, const std::filesystem::path& asound_dir) {
    return list_output_devices(layer.output_device_names(), layer.default_output_name(),
                               [&](std::string_view raw) { return friendly_audio_device_name(raw, asound_dir); });
}

}  // namespace orvane::infra::audio::player
