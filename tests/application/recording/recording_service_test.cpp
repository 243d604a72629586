/*
 * Runs RecordingService against in-memory ports and checks what each call leaves in the track
 * list, the session, the store, the level reports and the journal. The fixture keeps shared
 * pointers to the same fakes it hands to the service, so a test scripts a fake before a call and
 * reads it back afterwards. Order counts: stored tracks are set before make(), and an input answer
 * is queued before each start. The tests also watch what must not happen, such as a save, a report
 * or a journal release after a failure.
 */
#include "application/recording/recording_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>

namespace orvane::app::recording {
namespace {

using domain::recording::initial_recording_tracks;

// Each queue holds the answers to successive calls and is used up from the front, so a test that
// starts twice queues two answers. The calls list keeps the order in which the input was used;
// devices and on_rollover leave no trace in it.
struct FakeInput : AudioInput {
    std::deque<Expected<std::string, std::string>> starts;
    std::deque<Expected<SplitOutcome, std::string>> splits;
    std::deque<Expected<Take, std::string>> stops;
    std::vector<std::string> calls;
    // Holds the callback the service registers, so a test can fire a rollover by hand in the
    // middle of a recording.
    RolloverListener listener;

    std::vector<InputDevice> devices() override { return {{"input-device-1", "Mic", 2}}; }
    Expected<std::string, std::string> start(const std::string& name, const std::string& date,
                                             const std::optional<std::string>&, const std::filesystem::path&,
                                             std::shared_ptr<TelemetrySink>) override {
        calls.push_back("start " + name + " " + date);
        // An answer must be queued before this runs, because front() on an empty deque is
        // undefined. stop and split_track differ: they answer an empty queue with an error.
        auto r = starts.front();
        starts.pop_front();
        return r;
    }
    Expected<Take, std::string> stop() override {
        calls.push_back("stop");
        // An empty queue plays an input that is not recording, so the idle tests need no set-up.
        if (stops.empty()) return fail(std::string("No active recording to stop"));
        auto r = stops.front();
        stops.pop_front();
        return r;
    }
    Expected<SplitOutcome, std::string> split_track(const std::string& name) override {
        calls.push_back("split " + name);
        if (splits.empty()) return fail(std::string("No active recording to split"));
        auto r = splits.front();
        splits.pop_front();
        return r;
    }
    void start_monitoring(const std::optional<std::string>& id, std::shared_ptr<TelemetrySink>) override {
        // A missing device id is logged as "-", which keeps the default device apart from a named
        // one in the expected list.
        calls.push_back("monitor " + id.value_or("-"));
    }
    void stop_monitoring() override { calls.push_back("monitor off"); }
    void on_rollover(RolloverListener l) override { listener = std::move(l); }
};

struct FakeStore : RecordingStore {
    std::vector<RecordingTrack> stored;
    // Every attempt lands here, refused ones included, because save() records the list before it
    // looks at refuse. Only an accepted save changes stored.
    std::vector<std::vector<RecordingTrack>> saves;
    bool refuse = false;
    std::vector<RecordingTrack> load() override { return stored; }
    bool save(const std::vector<RecordingTrack>& tracks) override {
        saves.push_back(tracks);
        if (!refuse) stored = tracks;
        return !refuse;
    }
};

struct FakeTrimmer : TrackTrimmer {
    // While this is empty each trim succeeds with the same result, whatever path and points it
    // gets.
    std::optional<TrimError> failure;
    int calls = 0;
    Expected<TrimOutcome, TrimError> trim(const std::filesystem::path& p, double, double) override {
        // Counted before the failure check, so a failed trim counts too.
        ++calls;
        if (failure) return fail(*failure);
        // Both values differ from what the test could get elsewhere: 42.0 is not out minus in (50
        // - 5 = 45), and {0.2} is not the {0.4, 0.5, 0.6} that take() gives. The trim test can
        // thus tell which of them the entry takes over.
        return TrimOutcome{p, {0.2}, 42.0};
    }
};

struct FixedClock : Clock {
    // This instant is 2024-03-05 12:00:00.123 UTC. The idle split test expects both forms of it:
    // the digits in the id and the date in the file name.
    std::uint64_t now_ms() const override { return 1709640000123ULL; }
};

struct Reports : TelemetrySink {
    std::vector<LevelReport> got;
    void publish(const LevelReport& r) override { got.push_back(r); }
};

struct FakeJournal : TakeJournal {
    // release() does not remove anything from here, so unfinished() gives the same list however
    // often it is asked.
    std::vector<JournalEntry> entries;
    std::map<std::string, Take> files;  // what recover finds, by id
    std::vector<std::string> released;
    std::vector<JournalEntry> unfinished() override { return entries; }
    std::optional<Take> recover(const JournalEntry& e) override {
        auto it = files.find(e.id);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    void release(const std::string& id) override { released.push_back(id); }
};

// Builds a finished take whose file name follows from its name: "Утро" gives
// "2025-02-26-Утро.wav". The peaks differ from the {0.1, 0.3, 0.5} of a provisional entry, so a
// test can see which of the two ended up in the list.
Take take(std::string id, std::string name, double duration) {
    return Take{id, name, "2025-02-26-" + name + ".wav", "2025-02-26", "/rec/2025-02-26-" + name + ".wav",
                {0.4, 0.5, 0.6}, duration};
}

class RecordingServiceTest : public ::testing::Test {
protected:
    // Fill the store first: the initial list counts only when the store holds no tracks.
    std::unique_ptr<RecordingService> make(std::vector<RecordingTrack> initial = {}) {
        return std::make_unique<RecordingService>(RecordingPorts{input, store, trimmer, clock, reports, journal},
                                                  std::move(initial));
    }
    // The date here, 2025-02-26, differs from the clock's, so a file name shows which of the two
    // it was built from.
    StartOutcome start(RecordingService& s, std::string name = "Утро") {
        return s.start({name, "2025-02-26", std::nullopt, "/rec"});
    }
    // Keeps the list's order, so comparing ids checks positions as well as membership.
    std::vector<std::string> ids(const RecordingService& s) {
        std::vector<std::string> out;
        for (const auto& t : s.tracks()) out.push_back(t.id);
        return out;
    }

    // The pointers keep the fakes' own types, which lets tests reach the queues and records behind
    // the port interfaces. GoogleTest builds a new fixture for each test, so no answers carry
    // over.
    std::shared_ptr<FakeInput> input = std::make_shared<FakeInput>();
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    std::shared_ptr<FakeTrimmer> trimmer = std::make_shared<FakeTrimmer>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    std::shared_ptr<FakeJournal> journal = std::make_shared<FakeJournal>();
};

TEST_F(RecordingServiceTest, InitialTakesOnlyReplaceAnEmptyStoredList) {
    auto demo = make(initial_recording_tracks());
    EXPECT_EQ(ids(*demo), std::vector<std::string>{"rec-01"});
    ASSERT_EQ(store->saves.size(), 1u);  // saved at once

    // Drops the first service's save, so the last check sees only what the second one writes.
    store->saves.clear();
    store->stored = {take("rec-a", "a", 1).into_track()};
    auto stored = make(initial_recording_tracks());
    EXPECT_EQ(ids(*stored), std::vector<std::string>{"rec-a"});
    // A list taken from the store is not written back.
    EXPECT_TRUE(store->saves.empty());
}

TEST_F(RecordingServiceTest, StartMarksTheSessionOnlyWhenTheInputStarted) {
    auto s = make();
    input->starts.push_back(fail(std::string("Failed to create WAV writer: denied")));
    auto refused = start(*s);
    EXPECT_EQ(refused.error, "Failed to create WAV writer: denied");
    EXPECT_FALSE(refused.track_id);
    EXPECT_FALSE(s->session().is_recording);
    // A total of one also shows that building the service published nothing.
    ASSERT_EQ(reports->got.size(), 1u);
    EXPECT_EQ(reports->got[0], domain::recording::stopped_report());

    input->starts.push_back(std::string("rec-1"));
    EXPECT_EQ(start(*s).track_id, "rec-1");
    EXPECT_TRUE(s->session().is_recording);
    // FakeInput ignores the sink it is given, so this report comes from the service itself.
    EXPECT_EQ(reports->got.back(), (LevelReport{true, 0, -12.0, -18.0, 0.25}));

    // A second start leaves the running take and its session as they are, and says nothing.
    reports->got.clear();
    // The fake does not know that it is recording, so the refusal is scripted. The service has to
    // tell it from the first one: a stopped report here would end the display of a take that is
    // still running.
    input->starts.push_back(fail(std::string("Recording is already in progress")));
    EXPECT_EQ(start(*s, "Другое").error, "Recording is already in progress");
    EXPECT_EQ(s->session().name, "Утро");
    EXPECT_TRUE(s->session().is_recording);
    EXPECT_TRUE(reports->got.empty());
}

TEST_F(RecordingServiceTest, SplitListsTheClosedTakeAndStopReplacesTheProvisionalEntry) {
    auto s = make();
    input->starts.push_back(std::string("rec-1"));
    start(*s);
    // The input had to number the new file: the entry names the file it opened.
    input->splits.push_back(SplitOutcome{"rec-2", "2025-02-26-Проповедь-2.wav", take("rec-1", "Утро", 61.5)});
    EXPECT_EQ(s->split("Проповедь"), "rec-2");
    EXPECT_EQ(s->session().name, "Проповедь");

    auto list = s->tracks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "rec-1");
    EXPECT_EQ(list[0].duration, 61.5);
    EXPECT_EQ(list[1].id, "rec-2");
    EXPECT_EQ(list[1].full_name, "2025-02-26-Проповедь-2.wav");
    EXPECT_EQ(list[1].duration, 120.0);
    EXPECT_EQ(list[1].peaks, (std::vector<double>{0.1, 0.3, 0.5}));
    // The list is saved with both entries, and only the closed take leaves the journal; rec-2 is
    // still being written and stays there.
    EXPECT_EQ(store->stored, list);
    EXPECT_EQ(journal->released, std::vector<std::string>{"rec-1"});

    // This name makes take() build "2025-02-26-Проповедь-2.wav", the same file the provisional
    // entry names.
    auto final_take = take("rec-2", "Проповедь-2", 30.0);
    input->stops.push_back(final_take);
    auto stopped = s->stop();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(ids(*s), (std::vector<std::string>{"rec-1", "rec-2"}));
    // The final take replaces the entry with the same id in place, so no third entry appears.
    EXPECT_EQ(s->tracks()[1], final_take.into_track());
    EXPECT_FALSE(s->session().is_recording);
    EXPECT_EQ(journal->released, (std::vector<std::string>{"rec-1", "rec-2"}));
}

TEST_F(RecordingServiceTest, SplitWithoutARecordingStillAddsAProvisionalEntry) {
    auto s = make();
    auto id = s->split("Next Track");
    // The input refused the split, so the id comes from the clock: "rec-" and its milliseconds.
    EXPECT_EQ(id, "rec-1709640000123");
    auto list = s->tracks();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].full_name, "2024-03-05-Next Track.wav");
    // No take was closed, so there is nothing to release.
    EXPECT_TRUE(journal->released.empty());
}

TEST_F(RecordingServiceTest, StopWithoutARecordingReportsStopped) {
    auto s = make();
    EXPECT_FALSE(s->stop());
    EXPECT_FALSE(s->session().is_recording);
    ASSERT_EQ(reports->got.size(), 1u);
    EXPECT_EQ(reports->got[0], domain::recording::stopped_report());
    // With no take to list, stop leaves the store alone, though it still reports the stopped
    // state.
    EXPECT_TRUE(store->saves.empty());
}

TEST_F(RecordingServiceTest, AnUnsavedListKeepsTheJournalEntry) {
    auto s = make();
    input->starts.push_back(std::string("rec-1"));
    start(*s);
    // Set after the start, so the refusal meets the save that stop makes.
    store->refuse = true;
    input->stops.push_back(take("rec-1", "Утро", 5));
    EXPECT_TRUE(s->stop());
    EXPECT_EQ(ids(*s), std::vector<std::string>{"rec-1"});
    // The take is listed in memory but not in the store. Releasing it now would lose the only
    // lasting record, so the journal entry must outlive the failed save.
    EXPECT_TRUE(journal->released.empty());
}

TEST_F(RecordingServiceTest, TrimChangesTheEntryOnlyWhenTheTrimmerSucceeded) {
    store->stored = {take("rec-a", "a", 100).into_track()};
    auto s = make();
    auto trimmed = s->trim("rec-a", "/rec/a.wav", 5, 50);
    ASSERT_TRUE(trimmed);
    EXPECT_TRUE(trimmed->is_trimmed);
    EXPECT_EQ(trimmed->duration, 42.0);
    EXPECT_EQ(trimmed->in_point, 5);
    EXPECT_EQ(trimmed->out_point, 50);
    // The entry keeps its own peaks and does not take the trimmer's {0.2}.
    EXPECT_EQ(trimmed->peaks, (std::vector<double>{0.4, 0.5, 0.6}));

    // The fake accepts any path, so NotFound can only come from the service failing to find the id
    // in its list.
    auto unknown = s->trim("rec-x", "/rec/x.wav", 0, 1);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, TrimError::Kind::NotFound);
    EXPECT_EQ(trimmer->calls, 2);  // the trimmer ran first

    trimmer->failure = TrimError{TrimError::Kind::Failed, "Не удалось"};
    auto failed = s->trim("rec-a", "/rec/a.wav", 1, 2);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "Не удалось");
    // Still the 5 of the first trim: the failed one, with 1 and 2, left no mark.
    EXPECT_EQ(s->track("rec-a")->in_point, 5);
}

TEST_F(RecordingServiceTest, RenameRemoveAndReset) {
    store->stored = {take("rec-a", "a", 1).into_track(), take("rec-b", "b", 2).into_track()};
    auto s = make();
    EXPECT_EQ(s->rename_track("rec-b", "Вечер", "x.wav")->full_name, "x.wav");
    EXPECT_FALSE(s->rename_track("rec-x", "n", "n.wav"));
    // Counted after the renames, so only a save made by remove_track could change it.
    auto saves = store->saves.size();
    EXPECT_EQ(s->remove_track("rec-a")->id, "rec-a");
    EXPECT_EQ(store->saves.size(), saves);  // the caller persists after deleting the file
    EXPECT_EQ(ids(*s), std::vector<std::string>{"rec-b"});

    // Gives reset a running session to clear.
    input->starts.push_back(std::string("rec-1"));
    start(*s);
    // Unlike the constructor, reset replaces a list that is not empty, and saves the result.
    s->reset(initial_recording_tracks());
    EXPECT_EQ(ids(*s), std::vector<std::string>{"rec-01"});
    EXPECT_EQ(s->session().name, "");
    EXPECT_FALSE(s->session().is_recording);
    EXPECT_EQ(store->stored, s->tracks());
}

TEST_F(RecordingServiceTest, RolloverListsTheClosedFileAndGoesOnInTheNext) {
    auto s = make();
    input->starts.push_back(std::string("rec-1"));
    start(*s);
    // The closed take is the first argument, so the outcome's own take stays empty. The new entry
    // keeps the session's name "Утро" while its file name carries the "-2".
    input->listener(take("rec-1", "Утро", 22000), SplitOutcome{"rec-2", "2025-02-26-Утро-2.wav", {}});
    auto list = s->tracks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].duration, 22000);
    EXPECT_EQ(list[1].full_name, "2025-02-26-Утро-2.wav");
    EXPECT_EQ(list[1].name, "Утро");
    EXPECT_EQ(journal->released, std::vector<std::string>{"rec-1"});
}

TEST_F(RecordingServiceTest, RecoveryListsUnfinishedTakesOnce) {
    // Has the duration and peaks that split gives a take still being written, as if the program
    // had ended before stop.
    auto provisional = take("rec-b", "b", 120).into_track();
    provisional.peaks = {0.1, 0.3, 0.5};
    store->stored = {take("rec-a", "a", 10).into_track(), provisional};
    // Four cases: rec-a is already listed with its final values, rec-b is still provisional, rec-c
    // is not listed, and rec-gone has no file to recover.
    journal->entries = {{"rec-a", "a", "2025-02-26", "2025-02-26-a.wav", "/rec/a", 48000},
                        {"rec-b", "b", "2025-02-26", "2025-02-26-b.wav", "/rec/b", 48000},
                        {"rec-c", "c", "2025-02-26", "2025-02-26-c.wav", "/rec/c", 48000},
                        {"rec-gone", "g", "2025-02-26", "2025-02-26-g.wav", "/rec/g", 48000}};
    journal->files = {{"rec-a", take("rec-a", "a", 10)}, {"rec-b", take("rec-b", "b", 7.5)},
                      {"rec-c", take("rec-c", "c", 3)}};
    auto s = make();
    s->recover_unfinished(true);
    // Recovery must be over before the checks read the list and the fakes, which have no locks.
    s->wait_for_recovery();
    auto list = s->tracks();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].duration, 10);
    EXPECT_EQ(list[1].duration, 7.5);  // the stand-in values give way to the file's
    EXPECT_EQ(list[1].peaks, (std::vector<double>{0.4, 0.5, 0.6}));
    EXPECT_EQ(list[2].id, "rec-c");
    EXPECT_EQ(store->stored, list);
    // The test asks which ids were released, and that each was released once, but not in what
    // order. rec-gone is among them although nothing was recovered for it; otherwise it would come
    // back at every recovery.
    std::sort(journal->released.begin(), journal->released.end());
    EXPECT_EQ(journal->released, (std::vector<std::string>{"rec-a", "rec-b", "rec-c", "rec-gone"}));
}

TEST_F(RecordingServiceTest, MonitoringAndDevicesGoToTheInput) {
    auto s = make();
    s->start_monitoring(std::string("input-device-2"));
    s->stop_monitoring();
    s->start_monitoring(std::nullopt);
    EXPECT_EQ(input->calls, (std::vector<std::string>{"monitor input-device-2", "monitor off", "monitor -"}));
    EXPECT_EQ(s->devices().size(), 1u);
}

}  // namespace
}  // namespace orvane::app::recording
