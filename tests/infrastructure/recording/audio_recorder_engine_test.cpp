/*
 * Runs the recorder engine with no capture device and checks its level reports, the WAV files it
 * writes and the take journal. Tests start a take, let real time pass and stop it, while reports
 * gather in a Sink that the test thread can wait on. Because the time is real, lengths are checked
 * against loose bounds, and exact comparisons are made with the WAV file read back. Files, journal
 * and folders live in a temporary folder that belongs to one test.
 */
#include "infrastructure/recording/audio_recorder_engine.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "infrastructure/audio/alsa_config.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/wav_reader.hpp"

namespace orvane::infra::recording {
namespace {

using app::recording::LevelReport;
using namespace std::chrono_literals;
using test::read_wav;

// Reports arrive while the test thread is waiting or sleeping, so the list is guarded by the mutex
// and every publish wakes the waiters to look again.
struct Sink : app::recording::TelemetrySink {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<LevelReport> got;
    void publish(const LevelReport& r) override {
        std::lock_guard lock(mu);
        got.push_back(r);
        cv.notify_all();
    }
    // Waits for a report that passes the test, among those after the first `from`.
    std::optional<LevelReport> wait_for(const std::function<bool(const LevelReport&)>& test, std::size_t from = 0) {
        std::unique_lock lock(mu);
        std::optional<LevelReport> found;
        // The predicate runs with the lock held and rescans from `from` on each wake, so a match
        // that is already in the list returns at once. After 5 seconds without one, `found` stays
        // empty and the caller's assertion fails instead of the test hanging.
        cv.wait_for(lock, 5s, [&] {
            for (std::size_t i = from; i < got.size(); ++i)
                if (test(got[i])) return found = got[i], true;
            return false;
        });
        return found;
    }
    // Also serves as a mark: passed to wait_for as `from`, it leaves out the reports that came
    // before.
    std::size_t count() {
        std::lock_guard lock(mu);
        return got.size();
    }
};


class RecorderEngine : public ::testing::Test {
protected:
    // With `generator` set, a missing input is replaced by a test tone; otherwise the take holds
    // silence. `max_bytes` caps the audio in one file, after which the engine moves on to the
    // next. The journal is shared with the fixture so that a test can release entries itself.
    std::unique_ptr<AudioRecorderEngine> engine(bool generator, std::uint64_t max_bytes = kMaxWavDataBytes) {
        RecorderOptions options;
        options.generator_without_input = generator;
        options.max_data_bytes = max_bytes;
        options.journal = journal;
        return std::make_unique<AudioRecorderEngine>(options);
    }
    std::filesystem::path rec() const { return dir / "rec"; }

    test::AlsaConfig alsa;  // no capture device at all
    test::TempDir dir;
    // Built from `dir`, so it must be declared after it.
    std::shared_ptr<FileTakeJournal> journal = std::make_shared<FileTakeJournal>(dir.path());
    std::shared_ptr<Sink> sink = std::make_shared<Sink>();
};

TEST_F(RecorderEngine, WithoutAnInputTestModeRecordsTheToneAndOtherwiseSilence) {
    // Both passes use the same folder and sink. That is why the second take's name gets "-2", and
    // why the wait below starts at the current count: the first pass left reports that would match
    // too.
    for (bool generator : {true, false}) {
        auto e = engine(generator);
        auto id = e->start("Утро", "2025-02-26", std::nullopt, rec(), sink);
        ASSERT_TRUE(id) << id.error();
        EXPECT_EQ(id->substr(0, 4), "rec-");
        auto level = sink->wait_for([](const LevelReport& r) { return r.is_recording && r.elapsed_seconds == 0; },
                                    sink->count());
        ASSERT_TRUE(level);
        // A tone of amplitude 0.35 peaks at 20·log10(0.35) ≈ -9.1 dB. The RMS of a sine is 0.35/√2
        // ≈ 0.247, which is -12.1 dB. Silence has no finite level, so it is reported as the floor
        // of -96.0.
        if (generator)
            EXPECT_EQ(*level, (LevelReport{true, 0, -9.1, -12.1, 0.35}));
        else
            EXPECT_EQ(*level, (LevelReport{true, 0, -96.0, -96.0, 0.0}));
        std::this_thread::sleep_for(300ms);
        auto take = e->stop();
        ASSERT_TRUE(take) << take.error();
        EXPECT_EQ(take->file_name, generator ? "2025-02-26-Утро.wav" : "2025-02-26-Утро-2.wav");
        auto wav = read_wav(take->path);
        ASSERT_TRUE(wav);
        EXPECT_EQ(wav->rate, 44100);
        EXPECT_EQ(wav->channels, 2);
        EXPECT_EQ(wav->format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // The duration is the audio written, not the wall time.
        EXPECT_DOUBLE_EQ(take->duration, wav->seconds());
        EXPECT_GT(take->duration, 0.25);
        if (generator)
            EXPECT_NEAR(wav->peak(), 0.35 * 32767, 40);
        else
            EXPECT_EQ(wav->peak(), 0);
        EXPECT_GE(take->peaks.size(), 3u);
        // The take's end is reported with its length in whole seconds.
        auto seconds = static_cast<std::uint64_t>(std::round(take->duration));
        EXPECT_EQ(sink->got.back(), (LevelReport{false, seconds, -96.0, -96.0, 0.0}));
    }
}

TEST_F(RecorderEngine, RefusalsLeaveNothingBehind) {
    auto e = engine(false);
    // A plain file where a parent folder is needed makes creating the output folder fail whatever
    // rights the test runs with.
    test::write_file(dir / "file", "");
    auto refused = e->start("a", "2025-02-26", std::nullopt, dir / "file" / "sub", sink);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("Failed to create output directory: ", 0), 0u) << refused.error();
    EXPECT_EQ(e->stop().error(), "No active recording to stop");
    EXPECT_EQ(e->split_track("b").error(), "No active recording to split");

    // The failed start must leave the engine idle, so the same engine can start now.
    ASSERT_TRUE(e->start("a", "2025-02-26", std::nullopt, rec(), sink));
    auto again = e->start("b", "2025-02-26", std::nullopt, rec(), sink);
    EXPECT_EQ(again.error(), "Recording is already in progress");
    auto take = e->stop();
    ASSERT_TRUE(take);
    EXPECT_EQ(take->name, "a");
    // The refused second start must not leave a file for "b" behind.
    EXPECT_EQ(test::entries(rec()), std::set<std::string>{"2025-02-26-a.wav"});
}

TEST_F(RecorderEngine, SplitOpensTheNextFileFirstAndNumbersTakenNames) {
    auto e = engine(true);
    std::filesystem::create_directories(rec());
    test::write_file(rec() / "2025-02-26-Проповедь.wav", "someone else's");
    auto first = e->start("Пение", "2025-02-26", std::nullopt, rec(), sink);
    ASSERT_TRUE(first);
    // Once the first take is past one second, its closed length must be at least 1.0, and a later
    // report of 0 seconds can only come from the new take.
    ASSERT_TRUE(sink->wait_for([](const LevelReport& r) { return r.elapsed_seconds >= 1; }));

    auto split = e->split_track("Проповедь");
    ASSERT_TRUE(split) << split.error();
    EXPECT_NE(split->take_id, *first);
    EXPECT_EQ(split->file_name, "2025-02-26-Проповедь-2.wav");
    ASSERT_TRUE(split->closed);
    EXPECT_EQ(split->closed->id, *first);
    EXPECT_GE(split->closed->duration, 1.0);
    EXPECT_TRUE(read_wav(split->closed->path));
    EXPECT_EQ(test::read_file(rec() / "2025-02-26-Проповедь.wav"), "someone else's");
    // The new take's clock starts again.
    auto after = sink->count();
    EXPECT_TRUE(sink->wait_for([](const LevelReport& r) { return r.is_recording && r.elapsed_seconds == 0; }, after));

    // When the next file cannot be opened, recording goes on in the current one.
    std::filesystem::rename(rec(), dir / "moved");
    // The rename does not disturb the open file, which stays tied to its descriptor and not to its
    // path. Creating a new file under the old path fails, because that folder is gone.
    auto refused = e->split_track("Третья");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("Failed to create new WAV writer: ", 0), 0u);
    std::this_thread::sleep_for(300ms);
    auto take = e->stop();
    ASSERT_TRUE(take);
    // The take being recorded is still the one the successful split opened; the refused split must
    // not change its id.
    EXPECT_EQ(take->id, split->take_id);
    EXPECT_GT(take->duration, 0.25);
    auto wav = read_wav(dir / "moved" / "2025-02-26-Проповедь-2.wav");
    ASSERT_TRUE(wav);
    EXPECT_DOUBLE_EQ(take->duration, wav->seconds());
}

// The disk refuses audio for a while (here: the process's file size limit): what it refused is
// written on the next ticks, so the take has no gap and counts only what it holds.
TEST_F(RecorderEngine, AudioTheDiskRefusedIsWrittenOnALaterTick) {
    ::signal(SIGXFSZ, SIG_IGN);
    auto e = engine(true);
    ASSERT_TRUE(e->start("a", "2025-02-26", std::nullopt, rec(), sink));
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 44100 frames of 4 bytes are one second, so the limit is 44100 bytes, header included. Only
    // the soft limit is lowered, which lets the old one be restored. With SIGXFSZ ignored, a write
    // past the limit fails with an error instead of ending the process.
    small.rlim_cur = 44100 * 4 / 4;  // a quarter of a second
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto started = std::chrono::steady_clock::now();
    // The limit is reached after about 0.25 s, so roughly 0.55 s of audio is refused. The 400 ms
    // after the limit is lifted give later ticks time to write it.
    std::this_thread::sleep_for(800ms);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::this_thread::sleep_for(400ms);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    auto take = e->stop();
    ASSERT_TRUE(take);
    auto wav = read_wav(take->path);
    ASSERT_TRUE(wav);
    EXPECT_DOUBLE_EQ(take->duration, wav->seconds());
    // The wall time is about 1.2 s, so at least 0.9 s is required. Had the refused audio been
    // lost, only about 0.25 + 0.4 = 0.65 s would be there.
    EXPECT_GT(take->duration, wall - 0.3);
    // The tone runs on without a jump where the writes were refused.
    for (std::size_t i = 2; i < wav->samples.size(); i += 2)
        ASSERT_LT(std::abs(wav->samples[i] - wav->samples[i - 2]), 800) << "a gap at frame " << i / 2;
}

TEST_F(RecorderEngine, ATakeNearTheSizeLimitGoesOnInANextFile) {
    // A limit of about a third of a second of audio.
    auto e = engine(true, 44100 * 4 / 3);
    // The callback runs while the test thread sleeps, so both lock before touching `rolled`.
    std::mutex mu;
    std::vector<std::pair<app::recording::Take, app::recording::SplitOutcome>> rolled;
    e->on_rollover([&](const app::recording::Take& closed, const app::recording::SplitOutcome& next) {
        std::lock_guard lock(mu);
        rolled.emplace_back(closed, next);
    });
    ASSERT_TRUE(e->start("Долгая", "2025-02-26", std::nullopt, rec(), sink));
    // The limit is 58800 bytes, or 14700 frames, about 0.33 s. In 1.2 s that fills three files and
    // starts a fourth, so asking for two rollovers leaves room for a slow machine.
    std::this_thread::sleep_for(1200ms);
    auto last = e->stop();
    ASSERT_TRUE(last);
    std::lock_guard lock(mu);
    ASSERT_GE(rolled.size(), 2u);
    EXPECT_EQ(rolled[0].first.file_name, "2025-02-26-Долгая.wav");
    EXPECT_EQ(rolled[0].second.file_name, "2025-02-26-Долгая-2.wav");
    // The takes form a chain: the one opened by a rollover is the one closed by the next, and
    // stop() returns the last one opened.
    EXPECT_EQ(rolled[1].first.id, rolled[0].second.take_id);
    EXPECT_EQ(last->id, rolled.back().second.take_id);
    double total = last->duration;
    for (auto& [closed, next] : rolled) {
        auto wav = read_wav(closed.path);
        ASSERT_TRUE(wav);
        // Samples are 2 bytes each, so this compares audio bytes with the limit.
        EXPECT_LE(wav->samples.size() * 2, 44100u * 4 / 3);
        total += closed.duration;
    }
    // The parts together must cover most of the 1.2 s, which shows that audio is not dropped where
    // files change.
    EXPECT_GT(total, 1.0);
}

TEST_F(RecorderEngine, EveryTakeFileIsJournaledBeforeItGetsAudio) {
    auto e = engine(true);
    auto id = e->start("a", "2025-02-26", std::nullopt, rec(), sink);
    ASSERT_TRUE(id);
    // Read while the take is still running: the entry must already be on disk with id and full
    // path, or a crash now would leave a file nobody can trace.
    auto journal_text = test::read_file(dir / kJournalFile);
    EXPECT_NE(journal_text.find(*id), std::string::npos);
    EXPECT_NE(journal_text.find((rec() / "2025-02-26-a.wav").string()), std::string::npos);
    auto split = e->split_track("b");
    ASSERT_TRUE(split);
    EXPECT_NE(test::read_file(dir / kJournalFile).find(split->take_id), std::string::npos);
    e->stop();
    // The entries stay until the takes are listed and saved; a new journal over the same folder
    // finds both.
    FileTakeJournal reread(dir.path());
    EXPECT_EQ(reread.unfinished().size(), 2u);
    journal->release(*id);
    journal->release(split->take_id);
    // Releasing the last entry removes the journal file itself.
    EXPECT_FALSE(std::filesystem::exists(dir / kJournalFile));
}

TEST_F(RecorderEngine, MonitoringReportsWithoutWritingAndYieldsToARecording) {
    auto e = engine(true);
    e->start_monitoring(std::nullopt, sink);
    auto level = sink->wait_for([](const LevelReport&) { return true; });
    ASSERT_TRUE(level);
    EXPECT_EQ(*level, (LevelReport{false, 0, -96.0, -96.0, 0.0}));  // never the tone
    e->stop_monitoring();
    e->stop_monitoring();  // without a monitor: nothing
    // Counted after monitoring has stopped; a report in the next 250 ms would mean that it is
    // still running.
    auto after = sink->count();
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(sink->count(), after);
    EXPECT_FALSE(std::filesystem::exists(rec()));

    e->start_monitoring(std::nullopt, sink);
    // The monitor is still running here and must give way without a separate stop.
    ASSERT_TRUE(e->start("a", "2025-02-26", std::nullopt, rec(), sink));
    auto monitor_sink = std::make_shared<Sink>();
    e->start_monitoring(std::nullopt, monitor_sink);  // while recording: nothing
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(monitor_sink->count(), 0u);
    e->stop();
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(monitor_sink->count(), 0u);  // not restarted after the take
}

TEST(FileTakeJournal, ADamagedJournalIsKeptAsideAndIgnored) {
    test::TempDir dir;
    test::write_file(dir / kJournalFile, "{\"takes\": [");
    FileTakeJournal journal(dir.path());
    EXPECT_TRUE(journal.unfinished().empty());
    // The damaged text is kept byte for byte under the ".bad" name, and the original name is free
    // for a new journal.
    EXPECT_EQ(test::read_file(dir / (std::string(kJournalFile) + ".bad")), "{\"takes\": [");
    EXPECT_FALSE(std::filesystem::exists(dir / kJournalFile));

    // An entry whose file is missing or no WAV is dropped by recovery.
    EXPECT_FALSE(journal.recover({"rec-x", "x", "2025-02-26", "x.wav", dir / "x.wav", 48000}));
}

}  // namespace
}  // namespace orvane::infra::recording
