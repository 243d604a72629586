#pragma once
// The outputs the operator may choose: ids "soundcard-output-N" by position in the sorted
// list (so they can point elsewhere once devices come or go), readable names, the default
// first, ALSA's plumbing devices hidden unless nothing else is left, and two placeholders on a
// computer without outputs.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "application/media/model.hpp"
#include "infrastructure/audio/device_names.hpp"
#include "infrastructure/audio/player/output.hpp"

namespace orvane::infra::audio::player {

using OutputWithRaw = std::pair<app::media::OutputDevice, std::string>;

// The rules over an enumeration (device names in the layer's order) and the default's name.
std::vector<OutputWithRaw> list_output_devices(const std::vector<std::string>& names,
                                               const std::optional<std::string>& default_name,
                                               const std::function<std::string(std::string_view raw)>& readable_name);

// The list over the output layer, named from the card tables in `asound_dir`.
std::vector<OutputWithRaw> devices_with_raw(OutputLayer& layer, const std::filesystem::path& asound_dir = kProcAsound);

}  // namespace orvane::infra::audio::player
