#pragma once
// Readable names for raw ALSA device names, shared by the player's outputs and the recorder's
// inputs. "plughw:CARD=PCH,DEV=0" reads as "HDA Intel PCH — ALC892 Analog", taken from the
// kernel's card and PCM tables; names without a known card are shown as they are.
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::infra::audio {

// The kernel's description of the sound cards.
inline const std::filesystem::path kProcAsound = "/proc/asound";

// Reads "cards" and "pcm" of that folder afresh on every call; never fails.
std::string friendly_audio_device_name(std::string_view raw, const std::filesystem::path& asound_dir = kProcAsound);

// Raw-name prefixes of ALSA's direct and plumbing devices, left out of device lists unless
// nothing else is left.
inline constexpr std::string_view kPlumbingDevicePrefixes[] = {"hw:",     "dmix:",  "dsnoop:", "front:",
                                                               "surround", "iec958:", "spdif:", "hdmi:",
                                                               "sysdefault:", "usbstream:"};
bool is_plumbing_device(std::string_view raw);

// The same rule over the two files' texts (empty text: nothing known).
std::string friendly_audio_device_name(std::string_view raw, std::string_view cards_text, std::string_view pcm_text);

}  // namespace orvane::infra::audio
