#include "infrastructure/recording/take_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>

#include "infrastructure/recording/sndfile_library.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/wav_reader.hpp"

namespace orvane::infra::recording {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// The library the adapters are given, loaded by the first case that needs it.
SndfileLibrary& sndfile() {
    static SndfileLibrary library;
    return library;
}

std::vector<std::int16_t> ramp(std::size_t frames) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < frames; ++i) {
        out.push_back(static_cast<std::int16_t>(i));
        out.push_back(static_cast<std::int16_t>(-static_cast<int>(i)));
    }
    return out;
}

// Frames of a WAV file as libsndfile reads it; -1 when it does not open.
long frames_of(const std::filesystem::path& path, int* rate = nullptr) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    if (rate) *rate = info.samplerate;
    return static_cast<long>(info.frames);
}

TEST(TakeFile, WritesSixteenBitStereoAndNeverReplacesAFile) {
    TempDir dir;
    auto created = TakeFile::create(sndfile(), dir / "a.wav", 48000, 2);
    ASSERT_TRUE(created);
    auto& file = *created.value();
    EXPECT_EQ(file.write(ramp(4800)), 9600u);
    EXPECT_EQ(file.write(std::vector<std::int16_t>{1, 2, 3}), 2u);  // whole frames only
    EXPECT_EQ(file.data_bytes(), 9602u * 2);
    EXPECT_FALSE(file.finalize());
    int rate = 0;
    EXPECT_EQ(frames_of(dir / "a.wav", &rate), 4801);
    EXPECT_EQ(rate, 48000);

    write_file(dir / "b.wav", "mine");
    auto taken = TakeFile::create(sndfile(), dir / "b.wav", 48000, 2);
    ASSERT_FALSE(taken);
    EXPECT_TRUE(taken.error().exists);
    EXPECT_EQ(read_file(dir / "b.wav"), "mine");
}

// The disk refuses more audio (here: the process's file size limit) and takes it again later.
TEST(TakeFile, AShortWriteCountsOnlyWholeFramesAndTheRetryFollowsOn) {
    TempDir dir;
    auto file = std::move(TakeFile::create(sndfile(), dir / "a.wav", 48000, 2).value());
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 44 + 4 * 100 + 2;  // the header, 100 frames and half a frame
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto audio = ramp(300);
    auto written = file->write(audio);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(written, 200u);
    EXPECT_FALSE(file->last_error().empty());
    EXPECT_EQ(file->write(std::span(audio).subspan(written)), 400u);
    EXPECT_FALSE(file->finalize());
    auto wav = test::read_wav(dir / "a.wav");
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->samples, audio);
}

TEST(RepairWav, RestoresAFileWhoseWriterDied) {
    TempDir dir;
    auto file = std::move(TakeFile::create(sndfile(), dir / "live.wav", 44100, 2).value());
    file->write(ramp(44100));
    file->update_header();
    file->write(ramp(22050));  // after the last header update
    // The process dies here: the file is left as it is on the disk, plus a torn last frame.
    std::filesystem::copy_file(dir / "live.wav", dir / "crashed.wav");
    {
        std::ofstream out(dir / "crashed.wav", std::ios::binary | std::ios::app);
        out.write("\x01\x02\x03", 3);
    }
    auto facts = repair_wav(dir / "crashed.wav");
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->frames, 66150u);
    EXPECT_EQ(facts->sample_rate, 44100u);
    EXPECT_EQ(frames_of(dir / "crashed.wav"), 66150);
    EXPECT_EQ(std::filesystem::file_size(dir / "crashed.wav") % 2, 0u);

    auto summary = summarize_wav(sndfile(), dir / "crashed.wav");
    ASSERT_TRUE(summary);
    EXPECT_DOUBLE_EQ(summary->duration, 1.5);
    ASSERT_EQ(summary->peaks.size(), 15u);
    EXPECT_NEAR(summary->peaks[0], 4409.0 / 32768.0, 1e-9);
    EXPECT_FALSE(file->finalize());

    // A repaired file is repaired again to the same.
    EXPECT_EQ(repair_wav(dir / "crashed.wav")->frames, 66150u);
}

TEST(RepairWav, RefusesWhatIsNoTakeFile) {
    TempDir dir;
    write_file(dir / "text.wav", "not a wav at all, but long enough");
    write_file(dir / "short.wav", "RIFF");
    struct Case {
        const char* name;
    } cases[] = {{"text.wav"}, {"short.wav"}, {"missing.wav"}};
    for (const auto& c : cases) {
        EXPECT_FALSE(repair_wav(dir / c.name)) << c.name;
        EXPECT_FALSE(summarize_wav(sndfile(), dir / c.name)) << c.name;
    }
    EXPECT_EQ(read_file(dir / "text.wav"), "not a wav at all, but long enough");
}

}  // namespace
}  // namespace orvane::infra::recording
