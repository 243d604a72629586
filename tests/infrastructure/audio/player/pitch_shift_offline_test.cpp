/*
 * Runs the offline pitch shifter on generated signals and checks its errors, pass-through cases,
 * output length, pitch, edges, cancelling and resampling. Most tests go through one helper that
 * makes a fresh planner and records the progress values; the test of a missing FFTW passes its own
 * planner. Frequencies and levels are measured over the middle half of the output, away from the
 * fades at both ends.
 */
#include "infrastructure/audio/player/pv/pitch_shift_offline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/tone_measure.hpp"

namespace orvane::infra::audio::player::pv {
namespace {

using orvane::testing::band_peak;
using orvane::testing::crossing_frequency;
using orvane::testing::sine_wave;
using orvane::testing::tone_level;
using Channels = std::vector<std::vector<float>>;

constexpr double kRate = 44100;

// The outcome of one call and the progress values it reported, in order. The result holds samples
// only when ok() is true.
struct Run {
    app::Expected<Channels, ShiftFailure> result;
    std::vector<double> reports;
};

// The callback's return value decides whether the work goes on, so false for go_on cancels at the
// first report.
Run shift(const Channels& in, double semitones, bool go_on = true) {
    FftPlanner planner;
    std::vector<double> reports;
    auto result = pitch_shift_offline(in, semitones, [&](double f) {
        reports.push_back(f);
        return go_on;
    }, planner);
    return {std::move(result), std::move(reports)};
}

// The first three cases also carry infinite semitones, so their messages prove that the channels
// are checked before the shift. The second has an empty channel and unequal lengths at once, and
// the empty one wins.
TEST(PitchShiftOffline, RefusesBadInputInOrder) {
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case {
        Channels in;
        double semitones;
        const char* message;
    };
    const Case cases[] = {
        {{}, inf, "no channels"},
        {{{}, {1.0f}}, inf, "empty audio"},
        {{std::vector<float>(5000), std::vector<float>(5001)}, inf, "channels have different lengths"},
        {{std::vector<float>(5000)}, inf, "semitones is not finite"},
        {{std::vector<float>(5000)}, std::nan(""), "semitones is not finite"},
    };
    for (const auto& c : cases) {
        auto run = shift(c.in, c.semitones);
        ASSERT_FALSE(run.result.ok()) << c.message;
        EXPECT_FALSE(run.result.error().cancelled);
        EXPECT_EQ(run.result.error().message, c.message);
    }
}

TEST(PitchShiftOffline, PassesShortInputsAndTinyShiftsThroughUnchanged) {
    struct Case {
        std::size_t frames;
        double semitones;
    };
    // 4095 is one frame under the shortest length that is shifted, as the test with 4096 frames
    // shows. The other two cases are long enough, but their shift is too small to act on, in
    // either direction.
    for (const auto& c : {Case{4095, 1.0}, Case{20000, 0.04}, Case{20000, -0.04}}) {
        const Channels in{sine_wave(440, c.frames, kRate), sine_wave(660, c.frames, kRate)};
        auto run = shift(in, c.semitones);
        ASSERT_TRUE(run.result.ok());
        // Exact equality: the samples come back as they were, not rebuilt through a transform.
        EXPECT_EQ(*run.result, in) << c.frames;
        EXPECT_TRUE(run.reports.empty());
    }
}

// Without FFTW a shift fails with the loader's text; what needs no transform still passes.
TEST(PitchShiftOffline, WithoutFftwAShiftFailsAndAPassThroughDoesNot) {
    FftPlanner absent("liborvane-absent.so.3");
    auto progress = [](double) { return true; };
    const Channels longer{sine_wave(440, 20000, kRate)};
    auto failed = pitch_shift_offline(longer, 2.0, progress, absent);
    ASSERT_FALSE(failed.ok());
    EXPECT_FALSE(failed.error().cancelled);
    EXPECT_EQ(failed.error().message.rfind("FFTW could not be loaded: ", 0), 0u) << failed.error().message;
    // 4095 frames take the pass-through path, which needs no transform, so the absent library does
    // not matter.
    const Channels shorter{sine_wave(440, 4095, kRate)};
    auto passed = pitch_shift_offline(shorter, 2.0, progress, absent);
    ASSERT_TRUE(passed.ok());
    EXPECT_EQ(*passed, shorter);
}

TEST(PitchShiftOffline, GivesTheStretchedLengthOverTheRatio) {
    const double r = std::pow(2.0, 1.0 / 12.0);
    // Worked through: r is about 1.05946, 4096 * r rounds down to 4339, 4 more make 4343, and 4343
    // / r rounds down to 4099.
    const auto expected = static_cast<std::size_t>(std::floor((std::floor(4096 * r) + 4) / r));
    auto run = shift({sine_wave(440, 4096, kRate)}, 1.0);
    ASSERT_TRUE(run.result.ok());
    EXPECT_EQ((*run.result)[0].size(), expected);
    // The count predicted without any audio must equal the real length, or a buffer sized from it
    // would not fit.
    EXPECT_EQ(shifted_frame_count(4096, 1.0), expected);
    ASSERT_FALSE(run.reports.empty());
    EXPECT_EQ(run.reports.back(), 1.0);
}

TEST(PitchShiftOffline, MovesThePitchAndKeepsTheLength) {
    for (int semitones : {-6, -2, 2, 6}) {
        const std::size_t frames = 2 * 44100;
        auto run = shift({sine_wave(440, frames, kRate)}, semitones);
        ASSERT_TRUE(run.result.ok());
        const auto& out = (*run.result)[0];
        EXPECT_NEAR(static_cast<double>(out.size()), static_cast<double>(frames), 8.0);
        // Twelve semitones double the frequency, so +6 moves 440 Hz to about 622.25 Hz and -6 to
        // about 311.13 Hz.
        const double want = 440 * std::pow(2.0, semitones / 12.0);
        EXPECT_NEAR(crossing_frequency(out, kRate, frames / 4, 3 * frames / 4), want, want * 0.002) << semitones;
        EXPECT_NEAR(tone_level(out, kRate, want, frames / 4, 3 * frames / 4), 0.5, 0.1) << semitones;
    }
}

TEST(PitchShiftOffline, IdenticalChannelsStayIdentical) {
    const auto tone = sine_wave(330, 30000, kRate);
    auto run = shift({tone, tone}, 3.0);
    ASSERT_TRUE(run.result.ok());
    // Compared bit for bit, so both channels must go through the same arithmetic.
    EXPECT_EQ((*run.result)[0], (*run.result)[1]);
}

TEST(PitchShiftOffline, StartsAndEndsInSilence) {
    // The input is constant, so any shape in the output comes from the shifter's own fades.
    auto run = shift({std::vector<float>(30000, 0.5f)}, -2.0);
    ASSERT_TRUE(run.result.ok());
    const auto& out = (*run.result)[0];
    EXPECT_LT(std::abs(out.front()), 0.001f);
    EXPECT_LT(std::abs(out.back()), 0.001f);
    // Frame 200 lies lower in the opening fade than frame 1200, and the middle is back at the
    // input's level.
    EXPECT_LT(std::abs(out[200]), std::abs(out[1200]));
    EXPECT_NEAR(out[out.size() / 2], 0.5f, 0.05f);
}

TEST(PitchShiftOffline, StopsAtTheFirstProgressCall) {
    auto run = shift({sine_wave(440, 100000, kRate)}, 2.0, false);
    ASSERT_FALSE(run.result.ok());
    EXPECT_TRUE(run.result.error().cancelled);
    ASSERT_EQ(run.reports.size(), 1u);  // frame 16, and no report of the end
    // Worked through: the hop is about 456.14 frames, 97950 / 456.14 rounds down to 214, and 1
    // more makes 215. The one report at frame 16 is then 16 / 215, about 0.074.
    const double hop = 512 / std::pow(2.0, 2.0 / 12.0);
    const double estimate = std::floor((100000 - 2050) / hop) + 1;
    EXPECT_DOUBLE_EQ(run.reports[0], 16 / estimate);
}

// The stretched tone above the output's Nyquist must be filtered before decimation, and a tone
// below it must survive interpolation.
TEST(PitchShiftOffline, ResamplesWithoutAliasingOrLosingTheTopBand) {
    const std::size_t frames = 44100;
    // Six semitones up take 19000 Hz to about 26870 Hz, above the Nyquist of 22050 Hz. Unfiltered,
    // it would fold back to 44100 - 26870 = 17230 Hz, inside the band measured below.
    auto up = shift({sine_wave(19000, frames, kRate)}, 6.0);
    ASSERT_TRUE(up.result.ok());
    EXPECT_LT(band_peak((*up.result)[0], kRate, 16900, 17500, frames / 4, 3 * frames / 4), 0.005);

    auto down = shift({sine_wave(17000, frames, kRate)}, -6.0);
    ASSERT_TRUE(down.result.ok());
    // Six semitones down divide by the square root of 2, so the tone is expected near 12021 Hz.
    const double moved = 17000 / std::sqrt(2.0);
    EXPECT_GT(tone_level((*down.result)[0], kRate, moved, frames / 4, 3 * frames / 4), 0.3);
}

}  // namespace
}  // namespace orvane::infra::audio::player::pv
