#pragma once
// Readable names for raw ALSA device names, shared by the player's outputs and the recorder's
// inputs. "plughw:CARD=PCH,DEV=0" reads as "HDA Intel PCH — ALC892 Analog", taken from the
// kernel's card and PCM tables; names without a known card are shown as they are.
#include <string>
#include <string_view>

namespace orvane::infra::audio {

// Reads "/proc/asound/cards" and "/proc/asound/pcm" afresh on every call; never fails.
std::string friendly_audio_device_name(std::string_view raw);

// The same rule over the two files' texts (empty text: nothing known).
std::string friendly_audio_device_name(std::string_view raw, std::string_view cards_text, std::string_view pcm_text);

}  // namespace orvane::infra::audio
