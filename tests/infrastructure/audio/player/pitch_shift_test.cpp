// The live pitch shifter: untouched samples at 0, frequencies moved by the ratio with the
// duration kept, the block sizes, the rules of a pitch change, and streams that must end.
#include "infrastructure/audio/player/pitch_shift.hpp"

#include <gtest/gtest.h>

#include "infrastructure/audio/player/sample_signals.hpp"
#include "infrastructure/audio/ffmpeg_library.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/audio_fixtures.hpp"

namespace orvane::infra::audio::player {
namespace {

using namespace testing;

// The samples come from memory, so a test knows its input exactly. The cell is shared: a test that
// keeps its own pointer can change the pitch while the shifter runs.
PitchShiftSource shifter_over(std::vector<std::int16_t> samples, unsigned channels, std::uint32_t rate,
                              std::shared_ptr<PitchCell> cell) {
    return PitchShiftSource(std::make_unique<VectorSource>(std::move(samples), channels, rate), std::move(cell));
}

TEST(PitchShiftSource, PassesTheDecodedSamplesThroughUntouchedAtZero) {
    test::TempDir dir;
    // Noise has no period, so a dropped, repeated or shifted sample cannot go unnoticed as it
    // might in a tone.
    ASSERT_TRUE(orvane::testing::run_ffmpeg(
        "-f lavfi -i anoisesrc=duration=0.7:sample_rate=44100:amplitude=0.8 -ac 2 -c:a pcm_s16le", dir / "noise.wav"));
    FfmpegLibrary ffmpeg;
    auto direct = ResilientAudioSource::open(ffmpeg, dir / "noise.wav");
    // The file is opened twice, because reading uses a source up: one is read directly for the
    // expected samples, the other moves into the shifter.
    auto wrapped = ResilientAudioSource::open(ffmpeg, dir / "noise.wav");
    ASSERT_TRUE(direct && wrapped);
    std::vector<std::int16_t> expected;
    while (auto s = direct->next()) expected.push_back(*s);
    PitchShiftSource shifter(std::make_unique<DecodedSamples>(std::move(*wrapped)), std::make_shared<PitchCell>(0));
    EXPECT_EQ(drain(shifter), expected);
    // The end is lasting: one more call after the drain still gives nothing.
    EXPECT_FALSE(shifter.next());
}

TEST(PitchShiftSource, MovesEveryFrequencyByTheRatioAndKeepsTheDuration) {
    const std::uint32_t rate = 48000;
    const auto input = sine(440, 2.0, rate, 2);
    struct Case {
        std::int32_t semitones;
        double hz;
    } cases[] = {{12, 880.0}, {-12, 220.0}, {6, 622.25}, {20, 880.0}, {-20, 220.0}};
    // Shifts beyond an octave are held at 12 semitones, so 20 gives the same 880 Hz as 12, and -20
    // the same 220 Hz as -12.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.semitones);
        auto shifter = shifter_over(input, 2, rate, std::make_shared<PitchCell>(c.semitones));
        auto out = drain(shifter);
        EXPECT_NEAR(frequency(out, 2, rate), c.hz, c.hz * 0.01);
        const auto n = static_cast<long>(shifter.sizes().block_len);
        // The length may differ by at most one block, 2208 frames at 48000 Hz, on an input of 2 s.
        EXPECT_NEAR(static_cast<long>(out.size() / 2), static_cast<long>(input.size() / 2), n);
        // Both channels must be cut and joined at the same places; a separate choice for each
        // would let them drift apart.
        for (std::size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]) << "frame " << i / 2;
    }
}

// The table fits a block of 46 ms, rounded down to an even number and held within 512 and 4096, a
// hop of half a block, and a search of 8 ms held within 64 and 1024. At 44100 Hz, 2028.6 becomes
// 2028, the hop 1014, and 352.8 becomes 352.
TEST(PitchShiftSource, SizesItsBlocksFromTheRate) {
    struct Case {
        std::uint32_t rate;
        std::size_t n, hop, s;
    } cases[] = {{6000, 512, 256, 64},     {8000, 512, 256, 64},     {11025, 512, 256, 88},
                 {16000, 736, 368, 128},   {22050, 1014, 507, 176},  {32000, 1472, 736, 256},
                 {44100, 2028, 1014, 352}, {48000, 2208, 1104, 384}, {88200, 4056, 2028, 705},
                 {96000, 4096, 2048, 768}, {192000, 4096, 2048, 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        auto got = block_sizes_for(c.rate);
        EXPECT_EQ(got.block_len, c.n);
        EXPECT_EQ(got.hop, c.hop);
        EXPECT_EQ(got.search, c.s);
    }
    // A 6000 Hz file keeps its own rate while it is processed in the blocks of 8000 Hz.
    auto shifter = shifter_over(sine(500, 1.0, 6000, 1), 1, 6000, std::make_shared<PitchCell>(12));
    EXPECT_EQ(shifter.sample_rate(), 6000u);
    // 12 semitones take 500 Hz to 1000 Hz. Were the output labelled 8000 Hz instead, the measured
    // pitch would be wrong.
    EXPECT_NEAR(frequency(drain(shifter), 1, 6000), 1000.0, 10.0);
}

TEST(PitchShiftSource, FollowsTheCellBetweenShiftsToAndFromZero) {
    const std::uint32_t rate = 8000;
    // A ramp shows where the source stands: each sample is its own index.
    std::vector<std::int16_t> ramp(30000);
    // The largest index, 29999, still fits a 16-bit sample, so the ramp never wraps.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i);
    auto cell = std::make_shared<PitchCell>(3);
    auto shifter = shifter_over(ramp, 1, rate, cell);
    std::vector<std::int16_t> buf(2000);
    ASSERT_EQ(shifter.read(buf.data(), buf.size()), buf.size());

    // 3 to 5: no gap, the next block follows.
    cell->store(5);
    // A full read straight after the change: moving between two shifts neither ends the stream nor
    // shortens the read.
    ASSERT_EQ(shifter.read(buf.data(), buf.size()), buf.size());

    // To 0: the read-ahead is dropped and the decoder's samples follow one by one.
    cell->store(0);
    ASSERT_EQ(shifter.read(buf.data(), 100), 100u);
    // The exact place where the source resumes is left open; a rise of 1 per sample proves that
    // what follows is unprocessed and without a gap.
    for (std::size_t i = 1; i < 100; ++i) ASSERT_EQ(buf[i], buf[i - 1] + 1);
    EXPECT_GT(buf[0], 4000);  // past everything the shifted part had consumed

    // From 0: fresh buffers, fading in over the first hop.
    cell->store(3);
    // 256 is the hop at 8000 Hz, so the read covers the fade exactly. The ramp stands above 4000
    // here, so a first sample under 50 can only come from the fade, while the last is well up
    // again.
    ASSERT_EQ(shifter.read(buf.data(), 256), 256u);
    const std::int16_t source_now = buf[255];
    EXPECT_LT(std::abs(buf[0]), 50);
    EXPECT_GT(std::abs(source_now), 1000);
}

// An expected count of 0 means that the exact output is not checked. Such cases must still end,
// report finished and give whole frames only.
TEST(PitchShiftSource, EndsEvenWhenTheStreamIsShortOrEndsInsideAFrame) {
    struct Case {
        const char* name;
        std::size_t samples;
        unsigned channels;
        std::size_t expected;  // samples out
    } cases[] = {
        {"shorter than one block: passed through", 301, 1, 301},
        {"a partial frame after the blocks is dropped", 2 * 9000 + 1, 2, 0},
        {"a partial frame alone", 1, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int16_t> in(c.samples);
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::int16_t>((i * 37) % 2000 - 1000);
        auto shifter = shifter_over(in, c.channels, 8000, std::make_shared<PitchCell>(5));
        auto out = drain(shifter);
        EXPECT_TRUE(shifter.finished());
        EXPECT_EQ(out.size() % c.channels, 0u);
        if (c.expected) {
            // Unshifted, through the shifter's own conversions (2^-15 in, 32767 out).
            std::vector<std::int16_t> want;
            // A shift that is not 0 converts to float and back even when the block is too short to
            // process, so values are not bit-exact: -1000 becomes -999.97 and is cut to -999.
            for (std::size_t i = 0; i < c.expected; ++i)
                want.push_back(static_cast<std::int16_t>(static_cast<float>(in[i]) * (1.0f / 32768.0f) * 32767.0f));
            EXPECT_EQ(out, want);
        }
        EXPECT_FALSE(shifter.next());
    }
}

TEST(PitchShiftSource, PlaysNothingFromBeforeASeek) {
    std::vector<std::int16_t> in = sine(440, 1.0, 8000, 1);
    // Sample 4000 is 0.5 s at 8000 Hz, so the seek to 0.6 s lands in pure silence, and any other
    // value than 0 must come from buffers filled earlier.
    std::fill(in.begin() + 4000, in.end(), 0);  // silent after 0.5 s
    auto shifter = shifter_over(in, 1, 8000, std::make_shared<PitchCell>(4));
    std::vector<std::int16_t> buf(500);
    // This read fills the shifter's buffers with the tone; without it there would be nothing old
    // to leak after the seek.
    ASSERT_EQ(shifter.read(buf.data(), buf.size()), buf.size());
    ASSERT_TRUE(shifter.try_seek(0.6));
    auto rest = drain(shifter);
    // An empty rest would pass the loop below without testing a single sample.
    ASSERT_FALSE(rest.empty());
    for (auto v : rest) ASSERT_EQ(v, 0);
}

}  // namespace
}  // namespace orvane::infra::audio::player
