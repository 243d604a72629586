#include "infrastructure/audio/ffmpeg_input.hpp"

#include <gtest/gtest.h>

#include "infrastructure/temp_dir.hpp"
#include "support/audio_fixtures.hpp"

namespace orvane::infra::audio {
namespace {

using test::TempDir;
using test::write_file;

TEST(AudioInput, OpensPlayableFormatsAndRefusesFilesThatNameOtherFiles) {
    TempDir dir;
    orvane::testing::write_wav(dir / "tone.wav", 800);
    ASSERT_TRUE(orvane::testing::write_tagged_mp3(dir / "tone.mp3", 0.5, "T", "A"));
    EXPECT_TRUE(AudioInput::open(dir / "tone.wav"));
    EXPECT_TRUE(AudioInput::open(dir / "tone.mp3"));

    // Scripts that make a demuxer open other files or the network, whatever their names.
    write_file(dir / "concat.mp3", "ffconcat version 1.0\nfile 'tone.wav'\n");
    write_file(dir / "playlist.wav", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\ntone.wav\n#EXT-X-ENDLIST\n");
    write_file(dir / "remote.m4a", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nhttp://127.0.0.1:9/a.wav\n");
    for (const char* name : {"concat.mp3", "playlist.wav", "remote.m4a"}) EXPECT_FALSE(AudioInput::open(dir / name)) << name;

    auto missing = AudioInput::open(dir / "absent.wav");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace orvane::infra::audio
