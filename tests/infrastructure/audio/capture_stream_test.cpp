/*
 * Checks capture, device listing and device choice through ALSA, using PCMs that a temporary
 * configuration defines instead of real hardware. Capture tests feed a file of counting samples
 * through a PCM, collect what the stream delivers and compare it by position. Other tests cover
 * refused formats, an ALSA library that cannot be loaded, and how device names resolve. A
 * configuration must be in place before a device is opened or listed, and a collector must outlive
 * the stream that calls it.
 */
#include "infrastructure/audio/capture_stream.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "domain/recording/audio_blocks.hpp"
#include "infrastructure/audio/alsa_config.hpp"
#include "infrastructure/audio/player/output.hpp"
#include "infrastructure/recording/audio_recorder_engine.hpp"

namespace orvane::infra::audio {
namespace {

using test::AlsaConfig;

// One library object is created on first use and shared by the tests that call this.
AlsaLibrary& alsa_library() {
    static AlsaLibrary library;
    return library;
}

// Raw little-endian 16-bit samples 0, 1, 2, ... as a PCM's input file.
std::filesystem::path counting_samples(const std::filesystem::path& dir, std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        auto v = static_cast<std::uint16_t>(i);
        // Low byte first, then high byte: sample 300 becomes 2C 01.
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    test::write_file(dir / "in.raw", bytes);
    return dir / "in.raw";
}

// Collects the first `wanted` stereo floats the stream delivers.
struct Collector {
    // Guards samples, which the stream's callback fills while the test waits on cv.
    std::mutex mu;
    std::condition_variable cv;
    std::vector<float> samples;
    std::size_t wanted;
    // The callback keeps a pointer to this object, so the stream has to be gone before the
    // collector is.
    CaptureStream::Callbacks callbacks() {
        return {[this](const SampleBlock& b) {
                    std::lock_guard lock(mu);
                    // Blocks after the wanted amount are dropped. The last one accepted is added
                    // whole, so samples may end up longer than wanted.
                    if (samples.size() >= wanted) return;
                    // Reading the data as 16-bit integers holds only for S16, which the test asks
                    // for and checks before opening.
                    domain::recording::push_interleaved_stereo(
                        samples, {static_cast<const std::int16_t*>(b.data), b.samples}, b.channels);
                    cv.notify_all();
                },
                {}};
    }
    bool wait() {
        std::unique_lock lock(mu);
        // The condition is checked before sleeping, so samples that came earlier are not missed.
        // After five seconds without enough it returns false, so a silent device fails the test
        // instead of hanging it.
        return cv.wait_for(lock, std::chrono::seconds(5), [&] { return samples.size() >= wanted; });
    }
};

TEST(CaptureStream, ReadsTheDevicesSamplesInOrder) {
    for (unsigned channels : {1u, 2u, 6u}) {
        test::TempDir files;
        // 28800 samples keep the values below 32768, so they stay positive as signed 16-bit, and
        // still give 4800 frames at six channels.
        auto infile = counting_samples(files.path(), 6 * 4800);
        AlsaConfig alsa(test::file_input_pcm("mic", infile, channels, "Test input"));
        auto config = default_config(alsa_library(), "mic", Direction::Capture);
        ASSERT_TRUE(config) << channels;
        EXPECT_EQ(config->channels, channels);
        EXPECT_EQ(config->format, SampleFormat::S16);
        EXPECT_EQ(config->rate, 48000u);

        // 200 floats are 100 stereo frames, the number compared below.
        Collector got{.wanted = 200};
        auto stream = CaptureStream::open(alsa_library(), "mic", *config, got.callbacks());
        ASSERT_TRUE(stream) << stream.error();
        ASSERT_TRUE(got.wait()) << channels;
        // Destroys the stream first, since the samples are read below without the lock.
        stream.value().reset();
        // Frame f holds the samples f*channels, f*channels + 1, ...: left and right are its first two.
        for (std::size_t f = 0; f < 100; ++f) {
            // With six channels, frame 2 starts at sample 12, so left is 12/32768 and right
            // 13/32768. In mono both sides get the same sample. Dividing by a power of two is
            // exact here, so the floats can be compared for equality.
            float left = static_cast<float>(f * channels) / 32768.0f;
            float right = static_cast<float>(f * channels + (channels > 1 ? 1 : 0)) / 32768.0f;
            ASSERT_EQ(got.samples[2 * f], left) << channels << " channels, frame " << f;
            ASSERT_EQ(got.samples[2 * f + 1], right) << channels << " channels, frame " << f;
        }
    }
}

TEST(CaptureStream, RefusesWhatTheDeviceCannotDo) {
    AlsaConfig alsa("pcm.mono { type multi; slaves.a { pcm { type null } channels 1 } bindings { 0 { slave a; channel 0 } } }\n");
    // Three separate refusals: two channels on a one-channel PCM, a name that is not defined, and
    // a sample format outside the supported ones.
    EXPECT_FALSE(CaptureStream::open(alsa_library(), "mono", {2, 48000, SampleFormat::S16, "S16_LE"}, {}));
    EXPECT_FALSE(CaptureStream::open(alsa_library(), "nothing", {2, 48000, SampleFormat::S16, "S16_LE"}, {}));
    EXPECT_FALSE(CaptureStream::open(alsa_library(), "mono", {1, 48000, SampleFormat::Other, "MU_LAW"}, {}));
    EXPECT_FALSE(default_config(alsa_library(), "nothing", Direction::Capture));
}

// Without ALSA no device is listed or opens, and opening says why.
TEST(CaptureStream, WithoutAlsaNothingIsListedOrOpened) {
    // Constructing the object with a name that cannot be loaded does not fail; the failure appears
    // when it is used.
    AlsaLibrary absent("liborvane-absent.so.2");
    EXPECT_TRUE(pcm_hints(absent).empty());
    EXPECT_FALSE(default_config(absent, "mic", Direction::Capture));
    EXPECT_FALSE(default_device(absent, Direction::Capture));
    auto opened = CaptureStream::open(absent, "mic", {2, 48000, SampleFormat::S16, "S16_LE"}, {});
    ASSERT_FALSE(opened);
    // rfind with position 0 tests for a prefix; the loader's own text after it is left open.
    EXPECT_EQ(opened.error().rfind("ALSA could not be loaded: ", 0), 0u) << opened.error();

    player::AlsaOutputLayer output(std::make_shared<AlsaLibrary>("liborvane-absent.so.2"));
    EXPECT_TRUE(output.output_device_names().empty());
    auto playing = output.open(std::string("mic"), player::StreamFormat{2, 48000});
    ASSERT_FALSE(playing);
    // Playback reports the same text as capture, and busy stays false so that a missing library is
    // not taken for a device in use.
    EXPECT_EQ(playing.error().text, opened.error());
    EXPECT_FALSE(playing.error().busy);
}

TEST(InputDevices, ListAndResolveFromTheHints) {
    test::TempDir files;
    auto infile = counting_samples(files.path(), 100);
    // "default" is defined without a hint, so it can be opened but must not appear in the list.
    // "pulse" gets a display name of its own.
    AlsaConfig alsa(test::file_input_pcm("desk", infile, 1, "Desk mic") + test::file_input_pcm("six", infile, 6, "Six") +
                    "pcm.out { type null; hint { show on; description \"Out\" } }\n"
                    "pcm.pulse { type null; hint { show on; description \"Mixer\" } }\n"
                    "pcm.default { type null }\n");
    recording::AudioRecorderEngine engine;
    auto listed = engine.devices_with_raw();
    std::vector<std::string> rows;
    // The one-channel "desk" is listed with 2 channels, while "six" keeps its 6.
    for (auto& [d, raw] : listed) rows.push_back(d.id + " " + d.name + " " + std::to_string(d.channels) + " " + raw);
    EXPECT_EQ(rows, (std::vector<std::string>{"input-device-1 desk 2 desk", "input-device-2 six 6 six",
                                              "input-device-3 out 2 out",
                                              "input-device-4 PulseAudio (системный микшер) 2 pulse"}));
    // A device is found by its list id, its trimmed raw name or its display name. Unknown, blank
    // and absent text, and an id not in the list, fall back to "default", which this configuration
    // defines.
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> expected;
    } cases[] = {
        {"input-device-2", "six"}, {" six ", "six"}, {"desk", "desk"}, {"unknown", "default"},
        {"PulseAudio (системный микшер)", "pulse"},
        {std::nullopt, "default"}, {"  ", "default"}, {"wasapi-input-1", "default"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine.resolve_input_device(c.text), c.expected) << c.text.value_or("(none)");
}

TEST(InputDevices, AnEmptySystemListsThePlaceholders) {
    // The empty configuration defines no PCM, not even "default".
    AlsaConfig alsa;
    recording::AudioRecorderEngine engine;
    auto devices = engine.devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0], (domain::recording::InputDevice{"wasapi-input-1", "Line In (Behringer X32 USB Audio)", 32}));
    EXPECT_EQ(devices[1].channels, 2u);
    // The placeholder id names nothing that can be opened, and with no default to fall back on the
    // answer is empty.
    EXPECT_FALSE(engine.resolve_input_device(std::string("wasapi-input-1")));
}

}  // namespace
}  // namespace orvane::infra::audio
