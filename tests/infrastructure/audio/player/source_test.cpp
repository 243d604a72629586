// The decoding source: the formats it opens, the texts it fails with, the rule that counts
// damaged packets, the quiet end of a damaged file, and seeks.
#include "infrastructure/audio/player/source.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

#include "infrastructure/audio/ffmpeg_library.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/audio_fixtures.hpp"

namespace orvane::infra::audio::player {
namespace {

using testing::run_ffmpeg;
using testing::write_wav_samples;

// Counts single samples over all channels, not frames, and relies on read returning 0 at the end
// of the stream.
std::size_t drain(ResilientAudioSource& s) {
    std::vector<std::int16_t> buf(4096);
    std::size_t total = 0;
    while (auto n = s.read(buf.data(), buf.size())) total += n;
    return total;
}

TEST(ResilientAudioSource, OpensEachPlayableFormatWithItsSignalAndLength) {
    test::TempDir dir;
    FfmpegLibrary ffmpeg;
    // One second at 44100 Hz, so 44100 frames. The generator's mono tone is spread over two
    // channels by -ac 2.
    const std::string sine = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac 2";
    struct Case {
        const char* file;
        const char* codec;
        // 0 demands the exact length. For MP3 that means the encoder's padding must be cut away,
        // since 44100 is not a multiple of the 1152 samples in a frame.
        std::size_t extra_frames;  // what the format may add to the 44100 source frames
    } cases[] = {
        {"pcm.wav", "pcm_s16le", 0},   {"adpcm.wav", "adpcm_ima_wav", 1017}, {"lame.mp3", "libmp3lame", 0},
        {"native.flac", "flac", 0},    {"adts.aac", "aac", 3 * 1024},         {"apple.m4a", "aac", 2 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The codec is named outright, while FFmpeg takes the container from the file's extension,
        // which is why AAC appears both as .aac and .m4a.
        ASSERT_TRUE(run_ffmpeg(sine + " -c:a " + c.codec, dir / c.file));
        auto s = ResilientAudioSource::open(ffmpeg, dir / c.file);
        ASSERT_TRUE(s) << s.error();
        EXPECT_EQ(s->channels(), 2u);
        EXPECT_EQ(s->sample_rate(), 44100u);
        ASSERT_TRUE(s->total_duration());
        EXPECT_NEAR(*s->total_duration(), 1.0, 0.05);
        // drain counts samples, and two of them make one stereo frame.
        const std::size_t frames = drain(*s) / 2;
        // The signal may be followed by some padding but must never come out shorter than it went
        // in.
        EXPECT_GE(frames, 44100u);
        EXPECT_LE(frames, 44100u + c.extra_frames);
    }
}

TEST(ResilientAudioSource, FailsWithTheTextOfTheStepThatFailed) {
    test::TempDir dir;
    FfmpegLibrary ffmpeg;
    // This file and the next two are sound recordings FFmpeg itself can write, yet the source must
    // refuse them with the probe's text.
    ASSERT_TRUE(run_ffmpeg("-f lavfi -i sine=duration=0.5 -c:a libvorbis", dir / "hymn.ogg"));
    ASSERT_TRUE(run_ffmpeg("-f lavfi -i sine=duration=0.5 -c:a libopus", dir / "hymn.opus"));
    ASSERT_TRUE(run_ffmpeg("-f lavfi -i sine=duration=0.5 -c:a wmav2", dir / "hymn.wma"));
    // An Ogg file under a name the probe would take as MP3: the content decides.
    std::filesystem::copy_file(dir / "hymn.ogg", dir / "mislabelled.mp3");
    // A file without a byte and a text file with an audio name both have to fail at the probe.
    test::write_file(dir / "empty.wav", "");
    test::write_file(dir / "notes.mp3", "these are the verses, not a song\n");
    // A valid header with no samples passes the probe and fails later, when no first frame can be
    // decoded, hence its different text.
    write_wav_samples(dir / "silent.wav", {}, 8000, 1);
    const std::string probe = "Failed to probe audio format: ";
    struct Case {
        const char* file;
        std::string text;
        // The probe's text goes on with a detail that varies, so only its start is compared.
        bool prefix_only;
    } cases[] = {
        {"absent.wav", "No such file or directory", false},
        {"hymn.ogg", probe, true},
        {"hymn.opus", probe, true},
        {"hymn.wma", probe, true},
        {"mislabelled.mp3", probe, true},
        {"empty.wav", probe, true},
        {"notes.mp3", probe, true},
        {"silent.wav", "Audio stream contains no decodable frames", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto s = ResilientAudioSource::open(ffmpeg, dir / c.file);
        // A success here must stop the test, because error() below is only valid on a failed
        // result.
        ASSERT_FALSE(s);
        if (c.prefix_only)
            EXPECT_EQ(s.error().rfind(c.text, 0), 0u) << s.error();
        else
            EXPECT_EQ(s.error(), c.text);
    }
}

TEST(ResilientAudioSource, ACutOffWavPlaysUpToTheCutAndEndsQuietly) {
    test::TempDir dir;
    FfmpegLibrary ffmpeg;
    // 0.375 s at 8000 Hz. These 3000 samples are all the audio there is, and each must be played
    // before the stream ends.
    std::vector<std::int16_t> samples(3000, 1234);
    write_wav_samples(dir / "cut.wav", samples, 8000, 1, 8000);
    auto s = ResilientAudioSource::open(ffmpeg, dir / "cut.wav");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(drain(*s), 3000u);
    // Asked twice, because the end must stay the end on later calls and not turn into an error or
    // more samples.
    EXPECT_FALSE(s->next());
    EXPECT_FALSE(s->next());
}

// A decoder that plays a script: 'F' a frame of two samples (its index as their value), 'E' a
// damaged packet, '0' an empty buffer, 'R' a reset request, 'X' a failure; then the end.
class ScriptedDecoder final : public PacketDecoder {
public:
    // The counter is borrowed. It must outlive the decoder, which the source under test owns once
    // it has been opened.
    explicit ScriptedDecoder(std::string script, int* resets) : script_(std::move(script)), resets_(resets) {}
    DecodeStep step(std::vector<std::int16_t>& samples, SignalSpec& spec) override {
        // Once the script is used up, every further step reports the end again.
        if (at_ >= script_.size()) return {DecodeStep::Kind::End, {}};
        char c = script_[at_++];
        // Set on every step, even a damaged one. With one channel, the two samples of an 'F' are
        // two frames.
        spec = {8000, 1};
        switch (c) {
            case 'F':
                // Only 'F' advances this count, so in "FEF" the frames carry 0 and 1 whatever lies
                // between them.
                samples.assign(2, static_cast<std::int16_t>(frames_++));
                return {DecodeStep::Kind::Samples, {}};
            case '0':
                samples.clear();
                return {DecodeStep::Kind::Samples, {}};
            case 'E': return {DecodeStep::Kind::DecodeError, {}};
            case 'R': return {DecodeStep::Kind::ResetRequired, {}};
            default: return {DecodeStep::Kind::Failure, "Invalid argument"};
        }
    }
    // Counting the calls lets a test check that each reset request was answered.
    void reset() override { ++*resets_; }
    // Always refuses, which gives the seek test a source that cannot move.
    bool seek(double) override { return false; }

private:
    std::string script_;
    std::size_t at_ = 0;
    int frames_ = 0;
    int* resets_;
};

TEST(ResilientAudioSource, CountsDamagedPacketsInARowWithinEachCall) {
    // The two sides of the limit: 64 damaged packets in a row are skipped, the 65th gives up.
    const std::string e64(64, 'E'), e65(65, 'E');
    struct Case {
        const char* name;
        std::string script;
        std::optional<std::string> failure;  // of open
        // Two for each frame played. With 64 damaged packets in each of two gaps, 128 in all, the
        // three frames still give 6, because a good frame ends the run.
        std::size_t samples;                 // played after a successful open
    } cases[] = {
        {"64 damaged before the first frame", e64 + "F", std::nullopt, 2},
        {"65 damaged before the first frame", e65 + "F", "Too many consecutive decode errors", 0},
        {"64 damaged between frames, twice", "F" + e64 + "F" + e64 + "F", std::nullopt, 6},
        {"65 damaged after a frame end the stream", "F" + e65 + "F", std::nullopt, 2},
        {"empty buffers and resets are not damage", "0R" + e64 + "0R" + "F", std::nullopt, 2},
        {"only empty buffers", "000", "Audio stream contains no decodable frames", 0},
        {"another error is passed on", "X", "Invalid argument", 0},
        {"another error after a frame ends quietly", "FXF", std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the source, so the counter is still alive when the decoder that points
        // to it is destroyed.
        int resets = 0;
        auto s = ResilientAudioSource::open(std::make_unique<ScriptedDecoder>(c.script, &resets), std::nullopt);
        if (c.failure) {
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error(), *c.failure);
            // A failed open gives no source to play, so the counts below apply only to successful
            // cases.
            continue;
        }
        ASSERT_TRUE(s) << s.error();
        // next returns an optional, so the loop ends on a missing value and not on the first
        // frame's samples, which are 0.
        std::size_t n = 0;
        while (s->next()) ++n;
        EXPECT_EQ(n, c.samples);
        // Exactly one reset for each request in the script, including requests met while open is
        // still looking for the first frame.
        EXPECT_EQ(resets, static_cast<int>(std::count(c.script.begin(), c.script.end(), 'R')));
    }
}

TEST(ResilientAudioSource, SeeksToTheTimeAndBoundsPositionsItCannotHold) {
    test::TempDir dir;
    FfmpegLibrary ffmpeg;
    // 3 s of mono 8 kHz whose value counts the hundredths of a second.
    std::vector<std::int16_t> ramp(24000);
    // 80 samples are a hundredth of a second at 8000 Hz, so sample 16000, at 2.0 s, holds 200 and
    // a value tells the time it was played from.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i / 80);
    write_wav_samples(dir / "ramp.wav", ramp, 8000, 1);
    auto s = ResilientAudioSource::open(ffmpeg, dir / "ramp.wav");
    ASSERT_TRUE(s);
    // Reading one sample first makes sure the seeks start from a stream already in use.
    EXPECT_EQ(s->next(), 0);
    ASSERT_TRUE(s->try_seek(2.0));
    auto at = s->next();
    ASSERT_TRUE(at);
    // One step of tolerance is 10 ms.
    EXPECT_NEAR(*at, 200, 1);
    ASSERT_TRUE(s->try_seek(0.5));
    EXPECT_NEAR(*s->next(), 50, 1);

    // Converting such a double to an integer that cannot hold it is undefined in C++, so these
    // values must be bounded or refused beforehand.
    for (double wild : {1e308, std::numeric_limits<double>::infinity(), std::nan(""), -1e308}) {
        SCOPED_TRACE(wild);
        s->try_seek(wild);  // either refused or past the end: never a crash
        // Whatever the seek did, this runs the source to its end, so the next seek also has to
        // revive a finished stream.
        while (s->next()) {}
        EXPECT_TRUE(s->try_seek(1.0));
        EXPECT_NEAR(*s->next(), 100, 1);
    }

    int resets = 0;
    auto fixed = ResilientAudioSource::open(std::make_unique<ScriptedDecoder>("FF", &resets), std::nullopt);
    ASSERT_TRUE(fixed);
    EXPECT_FALSE(fixed->try_seek(1.0));
    EXPECT_EQ(fixed->next(), 0);  // a refused seek leaves the stream where it was
    // open was given no duration, and none may be made up.
    EXPECT_FALSE(fixed->total_duration());
}

}  // namespace
}  // namespace orvane::infra::audio::player
