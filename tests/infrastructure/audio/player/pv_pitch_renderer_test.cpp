// The offline renderer over real files: WAV sources written through libsndfile, MP3 output
// decoded back through FFmpeg, and what is left in the folder after each way a render ends.
#include "infrastructure/audio/player/render/pv_pitch_renderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>

#include "infrastructure/audio/ffmpeg_library.hpp"
#include "infrastructure/audio/player/render/spill_samples.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/render_audio.hpp"
#include "support/tone_measure.hpp"

namespace orvane::infra::audio::player::render {
namespace {

namespace fsys = std::filesystem;
using app::media::RenderOutcome;
using orvane::testing::crossing_frequency;
using orvane::testing::decode_audio;
using orvane::testing::sine_wave;
using orvane::testing::write_sndfile_wav;
using Kind = RenderOutcome::Kind;

// Kept as an int, so frame counts built from it are cast or converted where an unsigned type is
// needed.
constexpr int kRate = 44100;
// The largest difference in frames between the source and the decoded MP3 that the length check
// accepts, about 93 ms at 44100 Hz.
constexpr std::size_t kBlock = 4096;

// A set makes the comparison independent of the order in which the folder is walked, and any
// leftover temporary shows up as an extra name.
std::set<std::string> names_in(const fsys::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fsys::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

struct Rendered {
    RenderOutcome outcome;
    std::vector<double> reports;
};

// GoogleTest builds a new fixture for each test, so tests do not see each other's files. Renders
// within one test share the folder, the planner and the library.
class PvPitchRendererTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::shared_ptr<pv::FftPlanner> planner = std::make_shared<pv::FftPlanner>();
    std::shared_ptr<FfmpegLibrary> ffmpeg = std::make_shared<FfmpegLibrary>();

    // `source` is a name inside the fixture's folder and the output is always out.mp3 there.
    // `cancel_at` receives the last progress reported; an empty function means the render is never
    // cancelled.
    Rendered render(const std::string& source, double semitones, std::function<bool(double)> cancel_at = {},
                    std::size_t budget = kRenderMemoryBudget) {
        PvPitchRenderer renderer(planner, ffmpeg, budget);
        Rendered out;
        // Zero until the first report, so a cancel threshold of 0 already holds when the renderer
        // first asks.
        double last = 0;
        out.outcome = renderer.render(dir / source, dir / "out.mp3", semitones,
                                      [&](double f) {
                                          out.reports.push_back(f);
                                          last = f;
                                      },
                                      [&] { return cancel_at && cancel_at(last); });
        return out;
    }
};

TEST_F(PvPitchRendererTest, WritesTheShiftedSignalAsMp3AtTheSourcesLength) {
    struct Case {
        std::vector<std::vector<float>> channels;
        double semitones;
        std::size_t budget;
    };
    // Three seconds, 132300 frames. Two channels of floats come to 1058400 bytes, against the
    // 65536 bytes of the smallest budget below.
    const std::size_t frames = 3 * kRate;
    const Case cases[] = {
        // Two different tones: each channel keeps its own.
        {{sine_wave(440, frames, kRate), sine_wave(550, frames, kRate)}, 2, kRenderMemoryBudget},
        {{sine_wave(440, frames, kRate)}, -5, kRenderMemoryBudget},
        // A budget far below the signal: both signals pass through temporary files.
        {{sine_wave(440, frames, kRate), sine_wave(550, frames, kRate)}, 2, 64 << 10},
    };
    // The cases share one folder, so from the second case on the render finds the previous out.mp3
    // in place and has to replace it.
    for (const auto& c : cases) {
        ASSERT_TRUE(write_sndfile_wav(dir / "in.wav", c.channels, kRate));
        auto run = render("in.wav", c.semitones, {}, c.budget);
        // This must stop the test on failure, because front() and back() below need at least one
        // report.
        ASSERT_EQ(run.outcome.kind, Kind::Success) << run.outcome.message;
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"in.wav", "out.mp3"}));
        EXPECT_EQ(run.reports.front(), 0.05);
        EXPECT_EQ(run.reports.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(run.reports.begin(), run.reports.end()));

        auto out = decode_audio(dir / "out.mp3");
        ASSERT_TRUE(out);
        ASSERT_EQ(out->channels, c.channels.size());
        EXPECT_EQ(out->rate, static_cast<std::uint32_t>(kRate));
        // The counts are unsigned, so the smaller is taken from the larger; a plain difference
        // would wrap around when the output is shorter.
        EXPECT_LE(out->frames() > frames ? out->frames() - frames : frames - out->frames(), kBlock);
        // Twelve semitones double the frequency. +2 gives about 1.1225, so 440 Hz becomes 493.9
        // Hz; -5 gives about 0.7492, so 440 Hz becomes 329.6 Hz.
        const double ratio = std::pow(2.0, c.semitones / 12.0);
        // Only the middle half, frames 33075 to 99225, is measured, which keeps the edges of the
        // signal out of the result.
        for (std::size_t ch = 0; ch < c.channels.size(); ++ch) {
            const double want = (ch == 0 ? 440 : 550) * ratio;
            // The second channel follows the first one's phases with its own offset: close, not exact.
            EXPECT_NEAR(crossing_frequency(out->samples[ch], kRate, frames / 4, 3 * frames / 4), want,
                        want * (ch == 0 ? 0.002 : 0.005));
        }
    }
}

TEST_F(PvPitchRendererTest, AShortSourceIsEncodedUnshifted) {
    // 3000 frames are about 68 ms. Such a source must still end in Success with an MP3 that
    // decodes, although a shift was asked for.
    ASSERT_TRUE(write_sndfile_wav(dir / "short.wav", {sine_wave(440, 3000, kRate)}, kRate));
    auto run = render("short.wav", 3);
    ASSERT_EQ(run.outcome.kind, Kind::Success) << run.outcome.message;
    ASSERT_TRUE(decode_audio(dir / "out.mp3"));
}

TEST_F(PvPitchRendererTest, FailsWithTheSourcesTextAndLeavesNoFile) {
    {
        // The inner scope closes the stream, so all the bytes are in the file before the renderer
        // opens it.
        std::ofstream junk(dir / "junk.mp3", std::ios::binary);
        // A constant seed gives the same junk on every run, so the probe's verdict cannot change
        // between runs.
        std::mt19937 random(7);
        for (int i = 0; i < 20000; ++i) junk.put(static_cast<char>(random()));
    }
    std::vector<std::vector<float>> six(6, sine_wave(440, 10000, kRate));
    ASSERT_TRUE(write_sndfile_wav(dir / "six.wav", six, kRate));
    // One frame in each of two channels: a well-formed file that is still reported as empty.
    ASSERT_TRUE(write_sndfile_wav(dir / "one.wav", {{0.5f}, {0.5f}}, kRate));
    struct Case {
        std::string file;
        std::string message;  // the start of it
    };
    const Case cases[] = {
        {"junk.mp3", "Failed to probe audio format"},
        {"missing.wav", "No such file or directory"},
        {"six.wav", "unsupported channel count: 6"},
        {"one.wav", "audio stream is empty"},
    };
    // Taken once the sources are written, so an out.mp3 or a temporary left by a failed render
    // makes the sets differ.
    const auto before = names_in(dir.path());
    for (const auto& c : cases) {
        auto run = render(c.file, 2);
        EXPECT_EQ(run.outcome.kind, Kind::Failed) << c.file;
        // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
        // the message is free to vary.
        EXPECT_EQ(run.outcome.message.rfind(c.message, 0), 0u) << c.file << ": " << run.outcome.message;
        EXPECT_EQ(names_in(dir.path()), before) << c.file;
    }
}

TEST_F(PvPitchRendererTest, ACancelAtEachStageLeavesTheOldDestination) {
    // The signal has to be long enough for progress to pass through every stage listed below.
    const auto signal = sine_wave(440, 2 * kRate, kRate);
    ASSERT_TRUE(write_sndfile_wav(dir / "in.wav", {signal, signal}, kRate));
    { std::ofstream(dir / "out.mp3") << "the old file"; }
    struct Case {
        const char* stage;
        double at;  // cancel once progress reached this
    };
    // 0.0 holds at the first question, before any report. 0.06 lies just above the first report of
    // 0.05, so that report alone does not cancel.
    for (const auto& c : {Case{"before opening", 0.0}, Case{"shifting", 0.06}, Case{"encoding", 0.8}}) {
        auto run = render("in.wav", 4, [&](double reached) { return reached >= c.at; });
        EXPECT_EQ(run.outcome.kind, Kind::Cancelled) << c.stage;
        // out.mp3 existed beforehand, so the names only prove that no temporary is left; the
        // content check below proves that the old file was not replaced.
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"in.wav", "out.mp3"})) << c.stage;
        std::ifstream old(dir / "out.mp3");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the old file") << c.stage;
    }
}

TEST(PeakGain, OnlyEverScalesDown) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The peak is the magnitude 1.25, taken from a negative sample and with the NaN skipped, so
    // the gain is 1 / 1.25 = 0.8.
    const float loud[] = {0.2f, -1.25f, nan, 1.0f};
    // A peak of 0.9 would allow a gain above 1, but quiet signals are left at their level.
    const float quiet[] = {0.9f, nan, -0.3f};
    EXPECT_FLOAT_EQ(peak_gain(peak_of(loud, 4)), 0.8f);
    EXPECT_FLOAT_EQ(peak_gain(peak_of(quiet, 3)), 1.0f);
    // No samples means no peak to divide by; the gain has to be 1 here too.
    EXPECT_FLOAT_EQ(peak_gain(peak_of(nullptr, 0)), 1.0f);
}

TEST(StagedPath, IsTheDestinationsOwnNameWithTheJobsToken) {
    // 249 bytes. The 14 bytes of ".0a1b2c3d.part" would make 263, beyond the 255 that common Linux
    // file systems allow for a name.
    const std::string long_name = std::string(245, 'a') + ".mp3";
    struct Case {
        fsys::path destination;
        fsys::path staged;
    };
    // A missing name and one that is not valid UTF-8 both become "track"; a name too long for the
    // suffix is dropped, leaving only the token part.
    const Case cases[] = {
        {"/m/Song (+2).mp3", "/m/Song (+2).mp3.0a1b2c3d.part"},
        {"/m/", "/m/track.0a1b2c3d.part"},
        {"/m/\xff.mp3", "/m/track.0a1b2c3d.part"},
        {"/m/" + long_name, "/m/.0a1b2c3d.part"},
    };
    for (const auto& c : cases) EXPECT_EQ(staged_path(c.destination, "0a1b2c3d"), c.staged) << c.destination;
}

TEST(SpillSamples, HoldsNoMoreThanItsLimitAndReadsBackWhatWasWritten) {
    test::TempDir dir;
    // 200 rounds of 1000 floats are 800000 bytes. The first limit, 1048576, holds them all; the
    // second, 4000, is exactly one chunk.
    for (std::size_t limit : {std::size_t{1} << 20, std::size_t{4000}}) {
        SpillSamples<float> store(dir.path(), ".spill.part", limit);
        std::vector<float> chunk(1000);
        for (int round = 0; round < 200; ++round) {
            // Each value equals its position in the store. The largest, 199999, is well below
            // 2^24, so a float holds every one exactly.
            for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<float>(round * 1000 + i);
            // A false result means success; the limit is checked after every append, not just at
            // the end.
            ASSERT_FALSE(store.append(chunk.data(), chunk.size()));
            EXPECT_LE(store.memory_bytes(), limit);
        }
        EXPECT_EQ(store.spilled(), limit < 800000);
        EXPECT_TRUE(fsys::is_empty(dir.path()));  // the temporary has no name once open
        std::vector<float> back(3);
        // Starts inside a chunk, at round 123, index 455, so the read does not depend on chunk
        // boundaries.
        ASSERT_FALSE(store.read(123455, 3, back.data()));
        EXPECT_EQ(back, (std::vector<float>{123455, 123456, 123457}));
    }
}

}  // namespace
}  // namespace orvane::infra::audio::player::render
