// Trimming WAV files: the frames copied, the waveform measured, and what each failure leaves.
#include "infrastructure/recording/wav_trimmer.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "infrastructure/recording/recording_files.hpp"
#include "infrastructure/recording/take_file.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/sine_wav.hpp"

namespace orvane::infra::recording {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// The library the adapters are given, loaded by the first case that needs it.
SndfileLibrary& sndfile() {
    // A function-local static is built on the first call and then shared by reference, so later
    // cases reuse the one loaded library. The case about an absent library builds its own
    // SndfileLibrary instead of touching this one.
    static SndfileLibrary library;
    return library;
}

// A WAV file of the given samples (one channel per frame given as a list).
void write_samples(const fs::path& path, int format, const std::vector<int>& ints, int channels = 1) {
    // Value-initialising clears the fields not set below; sf_open checks rate, channels and format
    // together when writing.
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    // A fatal assertion returns only from this helper, which is why it returns void. The calling
    // test carries on, and its own trim_wav assertion then reports the file that is not there.
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f);
    // sf_write_int counts single samples, not frames, so the vector's whole size is right for any
    // channel count as long as it is a multiple of it. The ints are full 32-bit scale: 1 << 30
    // lands in a 16-bit file as 16384.
    sf_write_int(f, ints.data(), static_cast<sf_count_t>(ints.size()));
    sf_close(f);
}

TEST(TrimWav, TenSecondsCutToFiveGiveTwoHundredAndOnePoints) {
    TempDir dir;
    auto take = dir / "take.wav";
    ASSERT_TRUE(test::write_sine_wav(take, 441000, 44100, 2, SF_FORMAT_PCM_16));
    // At 44,100 frames a second the cut runs from frame 110,250 to frame 330,750, which gives the
    // 220,500 frames checked below.
    auto out = trim_wav(sndfile(), take, 2.5, 7.5);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->path, dir / "take-trimmed.wav");
    EXPECT_DOUBLE_EQ(out->duration, 5.0);
    // every = 220,500 / 200 = 1,102: 200 full groups and the 100 frames after them.
    EXPECT_EQ(out->waveform.size(), 201u);
    for (double p : out->waveform) EXPECT_NEAR(p, 0.5, 0.01);
    // For reading, libsndfile wants the format field zero and fills the struct from the header. It
    // is a plain struct of the caller's, so the frame count can still be read after sf_close.
    SF_INFO info{};
    SNDFILE* f = sf_open(out->path.c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    sf_close(f);
    EXPECT_EQ(info.frames, 220500);
    // Comparing the whole folder also shows that no temporary is left beside the two files.
    EXPECT_EQ(test::entries(dir.path()), (std::set<std::string>{"take.wav", "take-trimmed.wav"}));
}

TEST(TrimWav, LevelsAtEachFilesOwnDepth) {
    TempDir dir;
    struct Case {
        const char* what;
        int format;
        std::vector<int> samples;  // at 32-bit scale, as libsndfile takes them
        std::vector<double> waveform;
    };
    // Each waveform value is the sample's magnitude over 2^31: INT32_MIN gives 1.0, 1 << 30 gives
    // 0.5 and -(1 << 29) gives 0.25. Four frames are fewer than 200 points, so each frame is its
    // own group. The samples are chosen to be exact at the file's depth, otherwise the copy could
    // not equal them.
    const Case cases[] = {
        {"24-bit full negative scale", SF_FORMAT_PCM_24, {0, INT32_MIN, 0, 0}, {0.0, 1.0, 0.0, 0.0}},
        {"16-bit half scale", SF_FORMAT_PCM_16, {1 << 30, 0, -(1 << 29), 0}, {0.5, 0.0, 0.25, 0.0}},
        {"32-bit", SF_FORMAT_PCM_32, {INT32_MAX, 0, 0, 0}, {INT32_MAX / 2147483648.0, 0.0, 0.0, 0.0}},
    };
    for (const auto& c : cases) {
        auto take = dir / "t.wav";
        write_samples(take, c.format, c.samples);
        // One second would be 8,000 frames; the file has four, so the out point falls back to the
        // end and the whole take is copied.
        auto out = trim_wav(sndfile(), take, 0.0, 1.0);
        ASSERT_TRUE(out) << c.what << ": " << out.error();
        EXPECT_EQ(out->waveform, c.waveform) << c.what;
        SF_INFO info{};
        SNDFILE* f = sf_open(out->path.c_str(), SFM_READ, &info);
        ASSERT_TRUE(f);
        std::vector<int> copied(c.samples.size());
        sf_read_int(f, copied.data(), static_cast<sf_count_t>(copied.size()));
        sf_close(f);
        // The copy must keep the sample format of its source, not only the values.
        EXPECT_EQ(info.format, SF_FORMAT_WAV | c.format) << c.what;
        EXPECT_EQ(copied, c.samples) << c.what;
    }
}

TEST(TrimWav, FloatsAboveOneAndSilence) {
    TempDir dir;
    auto loud = dir / "loud.wav";
    // A float file can hold samples beyond full scale. With an amplitude of 2.0 the peaks must be
    // capped at exactly 1.0, which the two checks on the waveform pin down from both sides.
    ASSERT_TRUE(test::write_sine_wav(loud, 800, 8000, 1, SF_FORMAT_FLOAT, 2.0));
    auto out = trim_wav(sndfile(), loud, 0.0, 0.1);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->waveform.size(), 200u);  // groups of 800 / 200 = 4 frames
    for (std::size_t i = 0; i < out->waveform.size(); ++i) EXPECT_LE(out->waveform[i], 1.0);
    EXPECT_EQ(*std::max_element(out->waveform.begin(), out->waveform.end()), 1.0);

    auto quiet = dir / "quiet.wav";
    ASSERT_TRUE(test::write_sine_wav(quiet, 1000, 8000, 2, SF_FORMAT_PCM_16, 0.0));
    auto silent = trim_wav(sndfile(), quiet, -3.0, 9.0);  // a negative in point is 0, an out point past the end the end
    ASSERT_TRUE(silent);
    // 1,000 frames / 200 = 5 per group with nothing left over, unlike the 201-point case, where
    // 100 frames remain.
    EXPECT_EQ(silent->waveform, std::vector<double>(200, 0.0)) << "one zero per group, no trailing point";
    // The duration comes from the frames really copied, 0.125 s, not from the twelve seconds asked
    // for.
    EXPECT_DOUBLE_EQ(silent->duration, 1000.0 / 8000);
}

TEST(TrimWav, EachFailureLeavesTheFilesAsTheyWere) {
    TempDir dir;
    auto take = dir / "take.wav";
    ASSERT_TRUE(test::write_sine_wav(take, 8000, 8000, 1));
    // The name ends in .wav but the content is text, so the file passes the existence check and
    // fails on opening.
    test::write_file(dir / "text.wav", "no audio here");
    const std::string bad_range = "Конец обрезки должен быть позже начала";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        fs::path file;
        double in, out;
        std::string message;  // the start of it
    };
    // The take is one second, 8,000 frames. An in point of 1.0 is frame 8,000, already the end, so
    // nothing is left to copy. 0.5 and 0.50001 are 4,000 and 4,000.08, the same frame. NaN makes
    // every ordered comparison false, so a plain "out <= in" test would let it through.
    const Case cases[] = {
        {"missing", [] {}, dir / "none.wav", 0, 1, "Файл записи не найден"},
        {"not WAV", [] {}, dir / "text.wav", 0, 1, "Не удалось открыть запись: "},
        {"reversed", [] {}, take, 0.5, 0.2, bad_range},
        {"not finite", [] {}, take, 0, std::nan(""), bad_range},
        {"past the end", [] {}, take, 1.0, 2.0, bad_range},
        {"same frame", [] {}, take, 0.5, 0.50001, bad_range},
        {"temporary cannot be made", [&] { fs::create_directory(dir / "take-trimmed.wav.tmp"); }, take, 0, 0.5,
         "Не удалось создать файл обрезки: "},
    };
    for (const auto& c : cases) {
        c.prepare();
        // The snapshot follows prepare(), so the directory made by the last case counts as part of
        // the state to keep.
        const auto before = test::entries(dir.path());
        auto out = trim_wav(sndfile(), c.file, c.in, c.out);
        ASSERT_FALSE(out) << c.what;
        // rfind with position 0 tests for a prefix; what follows it can be the library's or the
        // system's own text.
        EXPECT_EQ(out.error().rfind(c.message, 0), 0u) << c.what << ": " << out.error();
        EXPECT_EQ(test::entries(dir.path()), before) << c.what;
    }
    // The blocking directory has to go, or the next trim would stop at creating its temporary and
    // never reach the naming step.
    fs::remove(dir / "take-trimmed.wav.tmp");

    // The copy cannot take its name: the temporary goes, the recording stays.
    fs::create_directories(dir / "take-trimmed.wav" / "inside");
    // A file cannot be renamed over a directory, so this trim fails at its last step. The nested
    // directory shows that whatever holds the name is not cleared away to make room.
    auto blocked = trim_wav(sndfile(), take, 0, 0.5);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().rfind("Не удалось сохранить обрезку: ", 0), 0u) << blocked.error();
    EXPECT_FALSE(fs::exists(dir / "take-trimmed.wav.tmp"));
    EXPECT_TRUE(fs::is_directory(dir / "take-trimmed.wav" / "inside"));
}

TEST(TrimWav, TrimmingAgainReplacesTheCopy) {
    TempDir dir;
    auto take = dir / "take.wav";
    ASSERT_TRUE(test::write_sine_wav(take, 8000, 8000, 1));
    ASSERT_TRUE(trim_wav(sndfile(), take, 0, 0.5));
    // The second cut is shorter on purpose: 2,000 frames instead of 4,000, so a copy kept from the
    // first trim would show in the frame count.
    auto again = trim_wav(sndfile(), take, 0, 0.25);
    ASSERT_TRUE(again);
    SF_INFO info{};
    SNDFILE* f = sf_open(again->path.c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    sf_close(f);
    EXPECT_EQ(info.frames, 2000);
}

// Without libsndfile a take reads like a file that cannot be opened: nothing is written, and a
// missing recording still says so first.
TEST(TrimWav, WithoutLibsndfileNothingIsReadOrWritten) {
    TempDir dir;
    auto take = dir / "take.wav";
    ASSERT_TRUE(test::write_sine_wav(take, 8000, 8000, 1));
    // Constructing the object with a name that cannot be loaded does not fail; the error appears
    // when api() is asked for. Its text is kept so that the messages below can be compared with it
    // exactly.
    SndfileLibrary absent("liborvane-absent.so.1");
    const std::string loader = absent.api().error();

    auto trimmed = trim_wav(absent, take, 0, 0.5);
    ASSERT_FALSE(trimmed);
    EXPECT_EQ(trimmed.error(), "Не удалось открыть запись: " + loader);
    EXPECT_FALSE(fs::exists(dir / "take-trimmed.wav.tmp"));
    EXPECT_FALSE(fs::exists(dir / "take-trimmed.wav"));
    auto missing = trim_wav(absent, dir / "gone.wav", 0, 0.5);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Файл записи не найден");

    auto created = TakeFile::create(absent, dir / "new.wav", 48000, 2);
    ASSERT_FALSE(created);
    // The name is free, so the failure must not be reported as a file that already exists; the
    // message is the loader's alone.
    EXPECT_FALSE(created.error().exists);
    EXPECT_EQ(created.error().message, loader);
    EXPECT_FALSE(fs::exists(dir / "new.wav"));
    EXPECT_FALSE(summarize_wav(absent, take));
}

TEST(MoveWithoutReplacing, NeverReplacesAFileThatIsThere) {
    TempDir dir;
    test::write_file(dir / "a", "A");
    test::write_file(dir / "b", "B");
    EXPECT_EQ(move_without_replacing(dir / "a", dir / "b"), std::errc::file_exists);
    EXPECT_EQ(test::read_file(dir / "a"), "A");
    EXPECT_EQ(test::read_file(dir / "b"), "B");
    // The function returns an error code, so false means the move succeeded.
    EXPECT_FALSE(move_without_replacing(dir / "a", dir / "c"));
    EXPECT_EQ(test::read_file(dir / "c"), "A");
}

}  // namespace
}  // namespace orvane::infra::recording
