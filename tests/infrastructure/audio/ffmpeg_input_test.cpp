/*
 * Opens real and faulty files through FFmpeg and checks that a library that fails to load is
 * reported as an ordinary error at each level above it. Each test has its own temporary folder,
 * and each library case its own FfmpegLibrary, so one case's load failure cannot reach another. In
 * the failure cases the text from api() is the reference that the results of opening the input and
 * the resilient source are compared with.
 */
#include "infrastructure/audio/ffmpeg_input.hpp"

#include <gtest/gtest.h>

#include "infrastructure/audio/catalog.hpp"
#include "infrastructure/audio/ffmpeg_library.hpp"
#include "infrastructure/audio/player/source.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/audio_fixtures.hpp"

namespace orvane::infra::audio {
namespace {

using test::TempDir;
using test::write_file;

TEST(AudioInput, OpensPlayableFormatsAndRefusesFilesThatNameOtherFiles) {
    TempDir dir;
    FfmpegLibrary ffmpeg;
    orvane::testing::write_wav(dir / "tone.wav", 800);
    ASSERT_TRUE(orvane::testing::write_tagged_mp3(dir / "tone.mp3", 0.5, "T", "A"));
    EXPECT_TRUE(AudioInput::open(ffmpeg, dir / "tone.wav"));
    EXPECT_TRUE(AudioInput::open(ffmpeg, dir / "tone.mp3"));

    // Scripts that make a demuxer open other files or the network, whatever their names.
    write_file(dir / "concat.mp3", "ffconcat version 1.0\nfile 'tone.wav'\n");
    // The names claim plain audio, so the refusal has to come from the content.
    write_file(dir / "playlist.wav", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\ntone.wav\n#EXT-X-ENDLIST\n");
    write_file(dir / "remote.m4a", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nhttp://127.0.0.1:9/a.wav\n");
    for (const char* name : {"concat.mp3", "playlist.wav", "remote.m4a"})
        EXPECT_FALSE(AudioInput::open(ffmpeg, dir / name)) << name;

    auto missing = AudioInput::open(ffmpeg, dir / "absent.wav");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

// A machine whose FFmpeg is missing or of another build: every file reads as one that cannot be
// decoded, the same way on every call, and nothing crashes.
TEST(FfmpegLibrary, LibrariesThatCannotBeLoadedMakeEveryFileUndecodable) {
    const auto compiled = compiled_ffmpeg_sonames();
    struct Case {
        const char* what;
        FfmpegSonames sonames;
        const char* missing;  // appears in the failure text
    };
    // Each case changes one soname in a copy of the compiled set, so the failure text must point
    // at that library.
    auto absent = compiled;
    absent.avformat = "libavformat.so.0.absent";
    auto foreign = compiled;
    foreign.avcodec = "libz.so.1";  // loads, but exports none of the decoder's functions
    const Case cases[] = {
        {"a library that is not installed", absent, "libavformat.so.0.absent"},
        {"a library without the functions", foreign, "av_packet_alloc"},
    };
    TempDir dir;
    orvane::testing::write_wav(dir / "tone.wav", 800);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FfmpegLibrary ffmpeg(c.sonames);
        auto first = ffmpeg.api();
        ASSERT_FALSE(first);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(first.error().rfind("FFmpeg could not be loaded: ", 0), 0u) << first.error();
        EXPECT_NE(first.error().find(c.missing), std::string::npos) << first.error();
        // Asking the same object twice shows that a failed load gives the same text again and
        // leaves no half-loaded state behind.
        auto again = ffmpeg.api();
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), first.error());

        auto input = AudioInput::open(ffmpeg, dir / "tone.wav");
        ASSERT_FALSE(input);
        EXPECT_EQ(input.error(), first.error());
        // The file's own trouble still comes first.
        auto missing = AudioInput::open(ffmpeg, dir / "absent.wav");
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error(), "No such file or directory");

        auto source = player::ResilientAudioSource::open(ffmpeg, dir / "tone.wav");
        ASSERT_FALSE(source);
        EXPECT_EQ(source.error(), "Failed to probe audio format: " + first.error());
        // Probing and scanning have no error to return here: the failure shows as a missing title
        // and a duration of 0.
        auto probed = probe_file(ffmpeg, dir / "tone.wav");
        EXPECT_FALSE(probed.title);
        EXPECT_EQ(probed.duration, 0.0);
        // The file stays in the scan although it cannot be decoded, so a broken FFmpeg does not
        // empty the track list.
        auto tracks = scan_tracks(ffmpeg, dir.path());
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].duration, 0.0);
    }
}

}  // namespace
}  // namespace orvane::infra::audio
