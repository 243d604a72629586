/*
 * Takes the simulated output through one life cycle: idle, playing, paused, moved, resumed and
 * stopped. The test owns the clock, so no real time passes and positions can be compared exactly.
 * Each check builds on the calls before it, so their order matters.
 */
#include "infrastructure/audio/player/virtual_output.hpp"

#include <gtest/gtest.h>

namespace orvane::infra::audio {
namespace {

using namespace std::chrono_literals;

TEST(VirtualAudioOutput, RunsInRealTimeFromEachPlayAndStopsBeingIdleOnlyThroughPlay) {
    // The output reads `t` by reference; adding to it is what moves playback on.
    auto t = VirtualClock::Clock::time_point{} + 100s;
    VirtualAudioOutput out([&t] { return t; });

    // Idle before the first play.
    EXPECT_FALSE(out.is_playing());
    EXPECT_EQ(out.position(), 0.0);
    EXPECT_EQ(out.resume(0.5), "No track loaded to resume");
    EXPECT_EQ(out.seek(3), "Cannot seek while idle");
    out.pause();
    EXPECT_FALSE(out.is_playing());

    // Success is an empty result, a refusal is a text. The file need not exist, as nothing is
    // decoded.
    EXPECT_FALSE(out.play("/absent.mp3", 0, 30.0, 0.9));
    t += 1500ms;
    EXPECT_TRUE(out.is_playing());
    EXPECT_DOUBLE_EQ(out.position(), 31.5);

    out.pause();
    t += 10s;
    EXPECT_FALSE(out.is_playing());
    EXPECT_DOUBLE_EQ(out.position(), 31.5);
    EXPECT_FALSE(out.seek(-5));  // unclamped; the pause holds
    EXPECT_DOUBLE_EQ(out.position(), -5.0);
    EXPECT_FALSE(out.resume(0.5));
    t += 2s;
    // Two seconds on from -5. Pitch and volume must not disturb this.
    EXPECT_DOUBLE_EQ(out.position(), -3.0);
    out.set_pitch(5);
    out.set_volume(0.1);
    EXPECT_DOUBLE_EQ(out.position(), -3.0);

    out.set_output_device("soundcard-output-2");
    out.stop();
    EXPECT_FALSE(out.is_playing());
    EXPECT_EQ(out.position(), 0.0);
    EXPECT_EQ(out.seek(1), "Cannot seek while idle");
    EXPECT_EQ(out.device_id(), "soundcard-output-2");  // stop keeps the choice
    EXPECT_EQ(out.devices(), placeholder_output_devices());
    ASSERT_EQ(out.devices().size(), 2u);
    EXPECT_EQ(out.devices()[0], (app::media::OutputDevice{"soundcard-output-1", "Focusrite Scarlett 2i2 USB", true}));
    EXPECT_EQ(out.devices()[1], (app::media::OutputDevice{"soundcard-output-2", "Realtek High Definition Audio", false}));
}

}  // namespace
}  // namespace orvane::infra::audio
