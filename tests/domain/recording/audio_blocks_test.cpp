/*
 * Checks the path of recorded sound from device samples to meter readings. push_interleaved_stereo
 * turns device blocks of several sample types into interleaved float stereo, and
 * compute_audio_metrics takes such a block and returns its levels along with 16-bit samples.
 * VirtualGenerator makes a test tone in the same stereo layout and keeps its phase between calls.
 */
#include "domain/recording/audio_blocks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace orvane::domain::recording {
namespace {

struct Levels {
    double peak, rms, waveform;
};

// Levels are rounded before the comparison, decibels to one decimal and the waveform to two, so
// the expected values can be written out exactly.
Levels reported(const std::vector<float>& block) {
    auto m = compute_audio_metrics(block);
    return {round_db(m.peak_db), round_db(m.rms_db), round_waveform(m.waveform)};
}

// One period is 100 frames, so 4800 frames hold 48 whole periods and the RMS is the amplitude over
// the square root of 2. At amplitude 1 that is -3.01 dB, reported as -3.0.
std::vector<float> sine(float amplitude, std::size_t frames) {
    std::vector<float> out;
    for (std::size_t i = 0; i < frames; ++i) {
        float v = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 100.0f);
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

TEST(Meter, ReportsPeakRmsAndWaveform) {
    // -96 dB stands for silence. A level of 0.00005 is about -86 dB and still reads -96, so very
    // quiet blocks drop to the floor before their computed level reaches it.
    struct Case {
        const char* what;
        std::vector<float> block;
        Levels expected;
    } cases[] = {
        {"empty", {}, {-96.0, -96.0, 0.0}},
        {"silence", std::vector<float>(480, 0.0f), {-96.0, -96.0, 0.0}},
        {"full-scale square", {1, -1, 1, -1, -1, 1}, {0.0, 0.0, 1.0}},
        {"full-scale sine", sine(1.0f, 4800), {0.0, -3.0, 1.0}},
        {"below the floor", std::vector<float>(10, 0.00005f), {-96.0, -96.0, 0.0}},
    };
    for (const auto& c : cases) {
        auto got = reported(c.block);
        EXPECT_DOUBLE_EQ(got.peak, c.expected.peak) << c.what;
        EXPECT_DOUBLE_EQ(got.rms, c.expected.rms) << c.what;
        EXPECT_DOUBLE_EQ(got.waveform, c.expected.waveform) << c.what;
    }
}

TEST(Meter, ClampsOnlyTheWrittenSamples) {
    auto m = compute_audio_metrics(std::vector<float>{1.5f, -1.5f, 0.5f, -1.0f});
    // The scale is 32767 on both sides, so -1.0 gives -32767, and 0.5 gives 16383.5, cut to 16383.
    // The peak is taken before clamping: 1.5 is +3.52 dB.
    EXPECT_EQ(m.samples, (std::vector<std::int16_t>{32767, -32767, 16383, -32767}));
    EXPECT_NEAR(m.peak_db, 3.52, 0.01);
    EXPECT_DOUBLE_EQ(m.waveform, 1.0);
}

TEST(Meter, RoundsHalfAwayFromZero) {
    EXPECT_DOUBLE_EQ(round_db(-9.15), -9.2);
    EXPECT_DOUBLE_EQ(round_db(-12.04), -12.0);
    // An exact tie; rounding half to even would give 0.12.
    EXPECT_DOUBLE_EQ(round_waveform(0.125), 0.13);
    EXPECT_DOUBLE_EQ(round_waveform(0.349), 0.35);
}

TEST(StereoFromDevice, KeepsTheFirstTwoChannelsOrDoublesMono) {
    std::vector<float> out;
    // Signed samples are divided by 32768, so 16384 becomes 0.5 and -32768 exactly -1.0.
    const std::vector<std::int16_t> mono = {16384, -32768};
    push_interleaved_stereo(out, mono, 1);
    EXPECT_EQ(out, (std::vector<float>{0.5f, 0.5f, -1.0f, -1.0f}));

    out.clear();
    const std::vector<std::int16_t> stereo_trailing = {1, 2, 3, 4, 5};
    push_interleaved_stereo(out, stereo_trailing, 2);
    EXPECT_EQ(out.size(), 4u);  // the lone trailing sample is dropped

    out.clear();
    // Two whole six-channel frames and a part-frame of three samples.
    const std::vector<float> six = {0.1f, 0.2f, 9, 9, 9, 9, 0.3f, 0.4f, 9, 9, 9, 9, 0.5f, 0.6f, 9};
    // The 9s mark channels that must not be picked up. The part-frame still holds its first two
    // channels, so 0.5 and 0.6 come through.
    push_interleaved_stereo(out, six, 6);
    EXPECT_EQ(out, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));

    out.clear();
    const std::vector<float> six_single = {0.1f, 0.2f, 9, 9, 9, 9, 0.7f};
    push_interleaved_stereo(out, six_single, 6);
    EXPECT_EQ(out.size(), 2u);  // a part-frame of one sample gives nothing

    out.clear();
    // Unsigned samples are centred on 32768: 49152 becomes 16384 / 32768 = 0.5, and 65535 falls
    // just short of 1.
    const std::vector<std::uint16_t> unsigned_samples = {32768, 0, 49152, 65535};
    push_interleaved_stereo(out, unsigned_samples, 2);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 0.5f);
    EXPECT_NEAR(out[3], 1.0f, 1e-4);
}

TEST(TestTone, Is440HzAtAmplitudeOfAThird) {
    VirtualGenerator gen(48000);
    auto first = gen.tick_block();
    // 4800 stereo frames, a tenth of a second at 48000 Hz.
    ASSERT_EQ(first.size(), 9600u);
    auto levels = reported(first);
    // A peak of 0.35 is -9.12 dB, and the RMS of a sine lies 3.01 dB below that, at -12.13.
    EXPECT_DOUBLE_EQ(levels.peak, -9.1);
    EXPECT_DOUBLE_EQ(levels.rms, -12.1);
    EXPECT_DOUBLE_EQ(levels.waveform, 0.35);
    EXPECT_EQ(first[0], first[1]);
    // The phase carries over from block to block.
    VirtualGenerator whole(48000), parts(48000);
    auto continuous = whole.block(101);
    parts.block(100);
    // Frame 100 starts at index 200, because each frame takes two values.
    EXPECT_FLOAT_EQ(parts.block(1)[0], continuous[200]);
    // A tenth of a second at 9 Hz is 0.9 of a frame, which is cut to none.
    EXPECT_TRUE(VirtualGenerator(9).tick_block().empty());
}

}  // namespace
}  // namespace orvane::domain::recording
