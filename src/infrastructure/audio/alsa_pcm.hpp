#pragma once
// A small layer over ALSA's PCM devices, shared by capture and playback: the device hints, the
// default configuration of a device, and opening a PCM. ALSA reads its configuration (the
// system's, or the file ALSA_CONFIG_PATH names) once per process.
#include <optional>
#include <string>
#include <vector>

#include "infrastructure/audio/alsa_library.hpp"

namespace orvane::infra::audio {

enum class Direction { Capture, Playback };

// One entry of ALSA's device hints ("pcm" interface).
struct PcmHint {
    std::string name;  // the PCM name to open, e.g. "plughw:CARD=PCH,DEV=0"
    std::optional<std::string> description;
    bool input = true;   // IOID absent or "Input"
    bool output = true;  // IOID absent or "Output"
};

// Every PCM hint in ALSA's order; empty when the hints cannot be read or ALSA is not loaded.
std::vector<PcmHint> pcm_hints(AlsaLibrary& alsa);

enum class SampleFormat { S16, U16, F32, Other };

struct PcmConfig {
    unsigned channels = 2;
    unsigned rate = 48000;
    SampleFormat format = SampleFormat::S16;
    std::string format_name;  // ALSA's name of the format, for messages

    bool operator==(const PcmConfig&) const = default;
};

// The "default configuration" of a device for a direction: what the device offers that comes
// closest to 16-bit stereo at 48 kHz.
// - format: the first of signed 16-bit, 32-bit float and unsigned 16-bit (native byte order)
//   that the device accepts; else the first format it accepts at all (SampleFormat::Other);
// - channels: 2 when the device accepts 2, else its nearest count (its minimum when that is
//   above 2, as on multichannel interfaces; 1 on a mono device);
// - rate: 48000 Hz when accepted, else 44100 Hz, else the accepted rate nearest 48000 Hz.
// None when the device cannot be opened (it is busy, gone, the name is unknown, or ALSA is not
// loaded).
std::optional<PcmConfig> default_config(AlsaLibrary& alsa, const std::string& name, Direction direction);

// The default device of the direction: the PCM "default" when it opens; else none.
std::optional<std::string> default_device(AlsaLibrary& alsa, Direction direction);

}  // namespace orvane::infra::audio
