// The output list: its rules over an enumeration, the names read from written card tables,
// the placeholders, and a listing from ALSA's hints in a written configuration.
#include "infrastructure/audio/player/devices.hpp"

#include <gtest/gtest.h>

#include "infrastructure/audio/alsa_config.hpp"
#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::audio::player {
namespace {

// Marks the names that went through the naming function, so an expected line tells them from the
// raw names. The placeholders come out without brackets.
std::string bracketed(std::string_view raw) { return "<" + std::string(raw) + ">"; }

// Flattens each entry to "id name * raw", with the star on the default alone, so one comparison
// covers ids, order, names and the default mark.
std::vector<std::string> described(const std::vector<OutputWithRaw>& list) {
    std::vector<std::string> out;
    for (const auto& [d, raw] : list) out.push_back(d.id + " " + d.name + (d.is_default ? " *" : "") + " " + raw);
    return out;
}

// The ids are numbered after filtering and ordering. In the desktop case hw: and front: are
// dropped from six names, so plughw: gets 4 although it stood fifth. When filtering would leave
// nothing, the whole list is kept instead.
TEST(OutputDevices, ListingRules) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        V names;
        // Empty when the host names no default. A default that is not in the list, as in the jack
        // case, counts the same: the first remaining entry takes the mark.
        std::optional<std::string> default_name;
        V expected;
    } cases[] = {
        {"a desktop host",
         {"default", "pipewire", "pulse", "hw:CARD=PCH,DEV=0", "plughw:CARD=PCH,DEV=0", "front:CARD=PCH,DEV=0"},
         "default",
         {"soundcard-output-1 <default> * default", "soundcard-output-2 <pipewire> pipewire",
          "soundcard-output-3 <pulse> pulse", "soundcard-output-4 <plughw:CARD=PCH,DEV=0> plughw:CARD=PCH,DEV=0"}},
        {"a default with a hidden prefix stays, first",
         {"pulse", "hw:CARD=PCH,DEV=0"},
         "hw:CARD=PCH,DEV=0",
         {"soundcard-output-1 <hw:CARD=PCH,DEV=0> * hw:CARD=PCH,DEV=0", "soundcard-output-2 <pulse> pulse"}},
        {"only hidden prefixes: all listed",
         {"hw:CARD=A,DEV=0", "sysdefault:CARD=A"},
         std::nullopt,
         {"soundcard-output-1 <hw:CARD=A,DEV=0> * hw:CARD=A,DEV=0", "soundcard-output-2 <sysdefault:CARD=A> sysdefault:CARD=A"}},
        {"no default: the first after filtering, and it stays first",
         {"hw:CARD=A,DEV=0", "jack", "pipewire"},
         "default",
         {"soundcard-output-1 <jack> * jack", "soundcard-output-2 <pipewire> pipewire"}},
        {"a name twice appears once", {"pulse", "pulse", "jack"}, std::nullopt,
         {"soundcard-output-1 <pulse> * pulse", "soundcard-output-2 <jack> jack"}},
        {"nothing: the placeholders", {}, "default",
         {"soundcard-output-1 Focusrite Scarlett 2i2 USB * Focusrite Scarlett 2i2 USB",
          "soundcard-output-2 Realtek High Definition Audio Realtek High Definition Audio"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(described(list_output_devices(c.names, c.default_name, bracketed)), c.expected);
    }
}

TEST(OutputDevices, NamesComeFromTheCardTablesOfTheGivenFolder) {
    test::TempDir proc;
    // The id in brackets is what CARD= refers to. The index before it, 0, leads to the rows of the
    // pcm table that start with 00.
    test::write_file(proc / "cards", " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                                      "                      HDA Intel PCH at 0xf7f10000 irq 32\n");
    // The key is card and device, so 00-00 answers for CARD=PCH,DEV=0 and no row answers for
    // DEV=3.
    test::write_file(proc / "pcm", "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n");
    // The name falls back in steps: card and device when both are found, the card alone when the
    // device is absent, unknown or not a number, and the raw name when the card is unknown or
    // empty. The name for pulse is fixed and needs no table.
    struct Case {
        const char* raw;
        const char* name;
    } cases[] = {
        {"plughw:CARD=PCH,DEV=0", "HDA Intel PCH \u2014 ALC892 Analog"},
        {"sysdefault:CARD=PCH", "HDA Intel PCH"},
        {"plughw:CARD=PCH,DEV=3", "HDA Intel PCH"},
        {"plughw:CARD=USB,DEV=0", "plughw:CARD=USB,DEV=0"},
        {"plughw:CARD=,DEV=0", "plughw:CARD=,DEV=0"},
        {"plughw:CARD=PCH,DEV=x", "HDA Intel PCH"},
        {"jack", "jack"},
        {"pulse", "PulseAudio (системный микшер)"},
    };
    for (const auto& c : cases) EXPECT_EQ(friendly_audio_device_name(c.raw, proc.path()), c.name) << c.raw;
    // Without the tables the same raw name that was resolved above comes back as it is.
    EXPECT_EQ(friendly_audio_device_name("plughw:CARD=PCH,DEV=0", proc / "absent"), "plughw:CARD=PCH,DEV=0");
}

TEST(OutputDevices, ListsThePlaybackDevicesOfTheAlsaConfiguration) {
    {
        // The inner scope ends this configuration and its layer before the next configuration is
        // written, so the two never overlap.
        test::AlsaConfig none("");
        AlsaOutputLayer layer;
        EXPECT_EQ(described(devices_with_raw(layer)),
                  (std::vector<std::string>{
                      "soundcard-output-1 Focusrite Scarlett 2i2 USB * Focusrite Scarlett 2i2 USB",
                      "soundcard-output-2 Realtek High Definition Audio Realtek High Definition Audio"}));
    }
    // The null type discards sound, so no sound card is needed. The hint with show on is what puts
    // a device in ALSA's listing, and the exclamation mark replaces an existing default instead of
    // merging with it.
    test::AlsaConfig config(
        "pcm.!default { type null; hint { show on; description \"Null\" } }\n"
        "pcm.hall { type null; hint { show on; description \"Hall\" } }\n"
        );
    AlsaOutputLayer layer;
    auto names = layer.output_device_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "hall"), names.end());
    auto listed = described(devices_with_raw(layer));
    // A lower bound, because the configuration may list further devices. It also guards the access
    // to the first entry.
    ASSERT_GE(listed.size(), 2u);
    // The default gets a fixed name, not its description "Null". Likewise hall below keeps its raw
    // name, not "Hall".
    EXPECT_EQ(listed[0], "soundcard-output-1 Системное устройство * default");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "soundcard-output-2 hall hall"), listed.end());
}

}  // namespace
}  // namespace orvane::infra::audio::player
