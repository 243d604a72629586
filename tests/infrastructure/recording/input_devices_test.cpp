/*
 * Checks, on made-up data, how raw capture device names become the numbered input list, and how
 * ALSA names become readable labels with the help of the kernel's card and PCM tables. The tables
 * are passed in as text, so no sound hardware is needed.
 */
#include "infrastructure/recording/input_devices.hpp"

#include <gtest/gtest.h>

#include "infrastructure/audio/device_names.hpp"

namespace orvane::infra::recording {
namespace {

// Flattens an entry to "id name channels raw". The "~" marks names that went through the naming
// callback; the placeholders come without it.
std::vector<std::string> listed(const std::vector<InputCandidate>& candidates, std::optional<std::string> def) {
    std::vector<std::string> out;
    for (const auto& [device, raw] : list_input_devices(candidates, def, [](std::string_view r) { return "~" + std::string(r); }))
        out.push_back(device.id + " " + device.name + " " + std::to_string(device.channels) + " " + raw);
    return out;
}

// In the first row the hw: and surround51: names and the repeated "pulse" drop out, and the
// default moves from third place to first before ids are numbered. One channel or an unknown count
// is shown as 2, while 6 stays 6. If hiding would leave nothing, all names are listed.
TEST(InputList, DefaultFirstPlumbingHiddenIdsByPosition) {
    struct Case {
        const char* what;
        std::vector<InputCandidate> candidates;
        std::optional<std::string> default_name;
        std::vector<std::string> expected;
    } cases[] = {
        {"hidden prefixes, the default first, channel counts",
         {{"pulse", 2}, {"hw:CARD=PCH,DEV=0", 2}, {"sysdefault:CARD=PCH", 1}, {"usb6", 6}, {"mono", 1}, {"pulse", 2},
          {"surround51:CARD=PCH", 6}, {"unreadable", std::nullopt}},
         "sysdefault:CARD=PCH",
         {"input-device-1 ~sysdefault:CARD=PCH 2 sysdefault:CARD=PCH", "input-device-2 ~pulse 2 pulse",
          "input-device-3 ~usb6 6 usb6", "input-device-4 ~mono 2 mono", "input-device-5 ~unreadable 2 unreadable"}},
        {"everything hidden: all listed",
         {{"hw:0", 2}, {"front:0", 2}, {"dsnoop:0", 8}},
         "default",
         {"input-device-1 ~hw:0 2 hw:0", "input-device-2 ~front:0 2 front:0", "input-device-3 ~dsnoop:0 8 dsnoop:0"}},
        {"no inputs: the placeholders",
         {},
         std::nullopt,
         {"wasapi-input-1 Line In (Behringer X32 USB Audio) 32 Line In (Behringer X32 USB Audio)",
          "wasapi-input-2 Microphone (Realtek) 2 Microphone (Realtek)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(listed(c.candidates, c.default_name), c.expected) << c.what;
}

TEST(DeviceNames, ReadTheKernelsCardAndPcmTables) {
    const std::string cards =
        " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\r\n"
        "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
        " 1 [USB            ]: USB-Audio\n"
        "garbage ] [\n";
    // "00-00" is card number and device number: CARD=PCH is card 0 in the table above, so DEV=0
    // finds "ALC892 Analog".
    const std::string pcm = "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n01-00: USB Audio : x\nnonsense\n";
    struct Case {
        const char* raw;
        const char* expected;
    } cases[] = {
        {"pulse", "PulseAudio (системный микшер)"},
        {"pipewire", "PipeWire (системный микшер)"},
        {"default", "Системное устройство"},
        {"plughw:CARD=PCH,DEV=0", "HDA Intel PCH — ALC892 Analog"},
        {"sysdefault:CARD=PCH", "HDA Intel PCH"},
        {"plughw:CARD=PCH,DEV=3", "HDA Intel PCH"},
        {"plughw:CARD=PCH,DEV=x", "HDA Intel PCH"},
        {"hw:CARD=USB,DEV=+0", "USB — USB Audio"},  // no " - ": the id is the name
        {"plughw:CARD=NOPE,DEV=0", "plughw:CARD=NOPE,DEV=0"},
        {"plughw:CARD=,DEV=0", "plughw:CARD=,DEV=0"},
        {"jack", "jack"},
    };
    // A device number that is unknown or unreadable leaves the card's name alone, "+0" counts as
    // 0, and an unknown or empty card gives the raw name back.
    for (const auto& c : cases) EXPECT_EQ(audio::friendly_audio_device_name(c.raw, cards, pcm), c.expected) << c.raw;
    EXPECT_EQ(audio::friendly_audio_device_name("plughw:CARD=PCH,DEV=0", "", ""), "plughw:CARD=PCH,DEV=0");
}

}  // namespace
}  // namespace orvane::infra::recording
