#pragma once
// The rules of the input list, over what ALSA reports: ids "input-device-N" by position, the
// default first, ALSA's plumbing names hidden unless nothing else is left, and two placeholders
// on a computer without inputs.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/recording/recording_track.hpp"

namespace orvane::infra::recording {

using domain::recording::InputDevice;

// A device that supports input, in ALSA's order, with the channel count of its default input
// configuration (none when it cannot be read).
struct InputCandidate {
    std::string raw_name;
    std::optional<unsigned> channels;
};

// The listed devices with their raw names.
std::vector<std::pair<InputDevice, std::string>> list_input_devices(
    const std::vector<InputCandidate>& candidates, const std::optional<std::string>& default_name,
    const std::function<std::string(std::string_view raw)>& readable_name);

}  // namespace orvane::infra::recording
