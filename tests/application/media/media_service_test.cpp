/*
 * Drives a MediaService through its public commands and compares three views of each step: the
 * state returned, the calls that reached the output and the number of states published. The ports
 * are shared by the fixture, so the tests clear the call log or note the number of published
 * states before the step they measure. The tick tests use the hooks of the output to run a command
 * inside a tick and a tick inside a command. The ticker test replaces real timers with a queue
 * that it empties by hand, so there is no waiting.
 */
#include "application/media/media_service.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "application/media/media_fakes.hpp"
#include "application/media/ticker.hpp"

namespace orvane::app::media {
namespace {

using testing::FakeCatalog;
using testing::FakeFiles;
using testing::FakeOutput;
using testing::StatePublisher;

Track track(std::string id, std::string file, double duration = 120.0) {
    // Braced initialisers are evaluated left to right, so the title is built from `file` before
    // `file` is moved into its own field. Moving the title after it would leave the title without
    // the name.
    return Track{std::move(id), "Title " + file, "Artist", "minus", std::move(file), std::nullopt, 100, duration, 0};
}

class MediaServiceTest : public ::testing::Test {
protected:
    // The ports must stay declared above `service`: members are initialised in declaration order,
    // and its initialiser passes them on. The nullptr takes the renderer's place, as no test here
    // orders a render.
    std::shared_ptr<FakeOutput> output = std::make_shared<FakeOutput>();
    std::shared_ptr<FakeCatalog> catalog = std::make_shared<FakeCatalog>();
    std::shared_ptr<FakeFiles> files = std::make_shared<FakeFiles>();
    std::shared_ptr<StatePublisher> events = std::make_shared<StatePublisher>();
    MediaService service{output, catalog, files, events, nullptr,
                         {track("tr-a", "a.mp3"), track("tr-b", "b.mp3"), track("tr-c", "shared.mp3")}};

    PlayRequest request(std::optional<std::string> id, std::optional<double> position = std::nullopt) {
        // With no position the service picks the start itself; volume and device stay unset too,
        // so the current ones apply.
        return PlayRequest{position, std::nullopt, "/media", std::move(id), std::nullopt};
    }
};

TEST_F(MediaServiceTest, PlayWithoutATrackResumesAndTheNextTickStopsWhatIsNotPlaying) {
    // No track is named and none was paused, so the service asks the output to resume. The fake
    // answers with a failure text, yet the returned state says playing; the tick below is what
    // corrects it.
    auto state = service.play(request(std::nullopt));
    EXPECT_TRUE(state.is_playing);
    EXPECT_EQ(output->calls, std::vector<std::string>{"resume 0.9"});
    EXPECT_EQ(state.current_track_id, "");
    ASSERT_EQ(events->states().size(), 1u);

    auto ticked = service.tick();  // the output never started
    ASSERT_TRUE(ticked);
    EXPECT_FALSE(ticked->is_playing);
    EXPECT_FALSE(ticked->is_paused);
    EXPECT_EQ(ticked->current_time, 0.0);
    EXPECT_EQ(events->states().size(), 2u);
    EXPECT_FALSE(service.tick());  // stopped: no more ticks
}

TEST_F(MediaServiceTest, PlayChoosesTheStartPositionDeviceAndVolume) {
    struct Case {
        const char* name;
        std::function<void(MediaService&)> before;
        PlayRequest request;
        std::vector<std::string> calls;
        double current_time;
        double volume;
        std::string device;
    };
    // Builds a setup step that leaves tr-a paused at `at`. The position has to be set before the
    // pause, because the pause takes the current time from the output.
    auto pause_a_at = [this](double at) {
        return [this, at](MediaService& s) {
            s.play(request("tr-a"));
            output->reported_position = at;
            s.control({{PlayerAction::Pause{}}});
            output->calls.clear();
        };
    };
    auto nothing = [](MediaService&) {};
    // The expected calls are the strings FakeOutput builds. "play /media/a.mp3 0 42.5 0.9" reads
    // as file, pitch 0, start 42.5 and volume 0.9. The volume 1.7 is cut to 1.0 and printed as
    // "1".
    const std::vector<Case> cases = {
        {"the paused track restarts where it stood", pause_a_at(42.5), request(std::nullopt), {"play /media/a.mp3 0 42.5 0.9"}, 42.5, 0.9, "soundcard-output-1"},
        {"another track starts at 0", pause_a_at(42.5), request("tr-b"), {"play /media/b.mp3 0 0 0.9"}, 0.0, 0.9, "soundcard-output-1"},
        {"a position is taken as given", nothing, request("tr-b", 30.0), {"play /media/b.mp3 0 30 0.9"}, 30.0, 0.9, "soundcard-output-1"},
        {"even beyond the duration", nothing, request("tr-b", 500.0), {"play /media/b.mp3 0 500 0.9"}, 500.0, 0.9, "soundcard-output-1"},
        {"a volume is clamped", nothing, PlayRequest{std::nullopt, 1.7, "/media", "tr-a", std::nullopt}, {"play /media/a.mp3 0 0 1"}, 0.0, 1.0, "soundcard-output-1"},
        {"an empty device changes nothing", nothing, PlayRequest{std::nullopt, std::nullopt, "/media", "tr-a", ""}, {"play /media/a.mp3 0 0 0.9"}, 0.0, 0.9, "soundcard-output-1"},
        {"a device is set first and recorded", nothing, PlayRequest{std::nullopt, std::nullopt, "/media", "tr-a", "soundcard-output-2"}, {"device soundcard-output-2", "play /media/a.mp3 0 0 0.9"}, 0.0, 0.9, "soundcard-output-2"},
        {"an unknown track resumes, the device reaches only the output", nothing, PlayRequest{std::nullopt, 0.3, "/media", "tr-x", "soundcard-output-2"}, {"device soundcard-output-2", "resume 0.3"}, 0.0, 0.3, "soundcard-output-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service for each case keeps a paused track, volume or device from leaking into
        // the next one. The output is still shared and goes on reporting 42.5 after the first
        // cases, so the later expected times also show that play does not take its start from
        // there.
        MediaService s{output, catalog, files, events, nullptr, {track("tr-a", "a.mp3"), track("tr-b", "b.mp3")}};
        c.before(s);
        // Drops the calls made by the setup, so the comparison sees those of the play alone.
        output->calls.clear();
        auto state = s.play(c.request);
        EXPECT_EQ(output->calls, c.calls);
        EXPECT_TRUE(state.is_playing);
        EXPECT_EQ(state.current_time, c.current_time);
        EXPECT_EQ(state.volume, c.volume);
        EXPECT_EQ(state.selected_output_device_id, c.device);
        // The returned state must be the stored one, not a variant built for the answer.
        EXPECT_EQ(s.snapshot(), state);
    }
}

TEST_F(MediaServiceTest, ControlAppliesEachActionAndPublishesOnce) {
    service.play(request("tr-a"));
    output->calls.clear();
    auto published = events->states().size();

    // An empty action list still counts as a command and publishes.
    auto state = service.control({});
    EXPECT_EQ(events->states().size(), published + 1);  // the unchanged state, once
    EXPECT_TRUE(output->calls.empty());

    output->reported_position = 0;
    // The fake does not move when it is told to seek, so it still reports 0 at the pause. If the
    // pause took that 0, the time would fall back from 12 to 0.
    state = service.control({{PlayerAction::Seek{12}}, {PlayerAction::Pause{}}});
    EXPECT_EQ(state.current_time, 12.0);  // a pause at position 0 keeps the time
    EXPECT_TRUE(state.is_paused);
    EXPECT_FALSE(state.is_playing);

    // Five actions leave four calls: the empty device id is skipped without reaching the output,
    // and the others arrive in the order given.
    state = service.control({{PlayerAction::SetDevice{""}}, {PlayerAction::SetPitch{-3}},
                             {PlayerAction::SetVolume{0.25}}, {PlayerAction::Stop{}}, {PlayerAction::Seek{7}}});
    // The log was not cleared between the two commands, so it begins with the seek and pause of
    // the earlier one.
    EXPECT_EQ(output->calls, (std::vector<std::string>{"seek 12", "pause", "pitch -3", "volume 0.25", "stop", "seek 7"}));
    EXPECT_EQ(state.pitch, -3);
    EXPECT_EQ(state.volume, 0.25);
    EXPECT_FALSE(state.is_playing);
    EXPECT_FALSE(state.is_paused);
    EXPECT_EQ(state.current_time, 7.0);  // a seek while stopped moves, and stays stopped
    EXPECT_EQ(state.current_track_id, "tr-a");
    // Three commands with 0, 2 and 5 actions add three states: one for each command, however many
    // actions it holds.
    EXPECT_EQ(events->states().size(), published + 3);
}

TEST_F(MediaServiceTest, TickPublishesOnlyWhilePlayingAndNoCommandRuns) {
    EXPECT_FALSE(service.tick());  // stopped
    service.play(request("tr-a"));
    // The time in a tick comes from the output, so 3.5 here must turn up as the current time.
    output->reported_position = 3.5;
    auto ticked = service.tick();
    ASSERT_TRUE(ticked);
    EXPECT_EQ(ticked->current_time, 3.5);

    service.control({{PlayerAction::Pause{}}});
    // The fake still answers that it is playing, so the refusal has to come from the paused state
    // the service keeps.
    EXPECT_FALSE(service.tick());  // paused

    // A tick whose read of the output spans a whole command writes nothing over its result.
    service.play(request("tr-a"));
    const auto before = events->states().size();
    // The seek runs on a second thread and is joined inside the hook, so the whole command starts
    // and ends while the tick is still asking the output. If the service held its lock across
    // is_playing, the command would wait for the tick and the tick for the join, and the test
    // would hang.
    output->on_is_playing = [this] {
        output->on_is_playing = nullptr;
        std::thread([this] { service.control({{PlayerAction::Seek{99}}}); }).join();
    };
    EXPECT_FALSE(service.tick());
    EXPECT_EQ(events->states().size(), before + 1);  // only the command's own
    // The tick began before the seek, so what it read is out of date. Storing it would put the
    // output's 3.5 over the 99.
    EXPECT_EQ(service.snapshot().current_time, 99.0);

    // A tick while a command is between its start and its end does nothing at all.
    std::optional<PlaybackState> during;
    // The tick must return at once instead of waiting for the command: the command cannot go on
    // until the hook has joined this thread. The join also makes `during` ready to read without a
    // lock.
    output->on_pause = [this, &during] {
        output->on_pause = nullptr;
        std::thread([this, &during] { during = service.tick(); }).join();
    };
    service.control({{PlayerAction::Pause{}}});
    EXPECT_FALSE(during);
    // Two more states than before: one from the seek and one from the pause, none from either
    // tick.
    EXPECT_EQ(events->states().size(), before + 2);
}

TEST_F(MediaServiceTest, TrackListRemovalReleaseAndReset) {
    service.play(request("tr-a"));
    // Removal takes the track off the list and leaves the player alone, while release_track below
    // unloads it from the player. That release works although tr-a has already left the list, so
    // it goes by the loaded track and not by the list.
    auto removed = service.remove_track("tr-a");
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->file_unused);
    EXPECT_EQ(service.snapshot().current_track_id, "tr-a");  // playback untouched
    EXPECT_FALSE(service.remove_track("tr-a"));

    const auto published = events->states().size();
    output->calls.clear();
    EXPECT_FALSE(service.release_track("tr-b"));  // not the loaded one
    EXPECT_TRUE(output->calls.empty());
    EXPECT_EQ(events->states().size(), published);
    auto released = service.release_track("tr-a");
    ASSERT_TRUE(released);
    EXPECT_EQ(output->calls, std::vector<std::string>{"stop"});
    EXPECT_EQ(released->current_track_id, "");
    EXPECT_EQ(released->current_track_title, "");
    EXPECT_EQ(released->duration, 120.0);  // the duration stays
    EXPECT_EQ(events->states().size(), published + 1);

    // Two tracks naming one file: the file is unused only once both are gone.
    service.add_track(track("tr-new-uploaded", "shared.mp3"));
    // tr-new-uploaded still names shared.mp3 when tr-c goes, so the answer is false; the next
    // removal takes the last track that names the file.
    EXPECT_FALSE(service.remove_track("tr-c")->file_unused);
    EXPECT_TRUE(service.remove_track("tr-new-uploaded")->file_unused);

    // A track with an existing id replaces it at the end of the list.
    service.add_track(track("tr-d", "d.mp3"));
    // Only tr-b was left before these two calls. Adding tr-d gives b, d; adding tr-b again drops
    // the old entry and appends the new one, which gives d, b2.
    service.add_track(track("tr-b", "b2.mp3"));
    auto list = service.tracks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "tr-d");
    EXPECT_EQ(list[1].file_name, "b2.mp3");

    // A rescan replaces the list instead of merging into it: the two tracks above go and the one
    // found takes their place.
    catalog->next_scan = {track("tr-z", "z.mp3")};
    service.rescan("/media");
    EXPECT_EQ(service.tracks().size(), 1u);

    // Gives the reset something to undo, so that the comparison with the initial state would
    // notice a pitch left behind. The count is taken after this command because the command itself
    // publishes, while the reset must not.
    service.control({{PlayerAction::SetPitch{2}}});
    const auto before_reset = events->states().size();
    service.reset();
    EXPECT_TRUE(service.tracks().empty());
    EXPECT_EQ(service.snapshot(), PlaybackState::initial());
    EXPECT_EQ(events->states().size(), before_reset);
    EXPECT_EQ(output->calls.back(), "stop");
}

TEST_F(MediaServiceTest, UploadStoresRemembersAndListsOrChangesNothing) {
    UploadRequest up;
    up.file_name = "My Song.mp3";
    up.bytes = "ID3data";
    up.audio_directory = "/media";
    up.id = "tr-up";
    up.title = "   ";
    up.remember = true;
    auto added = service.upload_track(up);
    ASSERT_TRUE(added);
    // The request sets no artist, category or duration, so the values below are what the service
    // fills in. The size is the length of the bytes given: "ID3data" has 7.
    EXPECT_EQ(added->title, "My Song");  // a blank title gives way to the stem
    EXPECT_EQ(added->artist, "Неизвестный исполнитель");
    EXPECT_EQ(added->category, "minus");
    EXPECT_EQ(added->duration, 180.0);
    EXPECT_EQ(added->file_size, 7u);
    EXPECT_EQ(files->stored.size(), 1u);
    ASSERT_EQ(catalog->remembered.size(), 1u);
    EXPECT_EQ(service.tracks().back(), *added);

    // The same request is used again, so fields not set here keep their earlier values. With no
    // bytes the store is not called, but the track is still listed.
    up.bytes = {};  // details only: nothing is written
    up.id = "tr-details";
    up.remember = false;
    up.duration = 215.5;
    ASSERT_TRUE(service.upload_track(up));
    EXPECT_EQ(files->stored.size(), 1u);
    EXPECT_EQ(catalog->remembered.size(), 1u);
    EXPECT_EQ(service.tracks().back().duration, 215.5);

    // The write has to succeed before the track is listed or remembered. `remember` is set to true
    // again below, so a catalog that stays at one entry shows that the failure stopped that step
    // too.
    files->store_failure = "No space left on device (os error 28)";
    const auto listed = service.tracks();
    up.bytes = "data";
    up.id = "tr-failed";
    up.remember = true;
    auto failed = service.upload_track(up);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "No space left on device (os error 28)");
    EXPECT_EQ(service.tracks(), listed);
    EXPECT_EQ(catalog->remembered.size(), 1u);
}

// Runs timers by hand: each `after` is queued with its delay, blocking work runs inline.
struct ManualScheduler final : Scheduler {
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> queued;
    void after(std::chrono::milliseconds delay, std::function<void()> task) override {
        queued.emplace_back(delay, std::move(task));
    }
    bool run_next() {
        if (queued.empty()) return false;
        // The task is moved out and its entry erased before it runs, because a tick queues its
        // successor in this same vector. Running it in place could have the vector move the
        // function while it executes.
        auto task = std::move(queued.front().second);
        queued.erase(queued.begin());
        task();
        return true;
    }
};

TEST_F(MediaServiceTest, TheTickerTicksAtOnceThenEveryPeriodUntilStopped) {
    ManualScheduler scheduler;
    auto shared = std::make_shared<MediaService>(output, catalog, files, events, nullptr, std::vector<Track>{track("tr-a", "a.mp3")});
    // The service has to be playing, or the ticks would publish nothing and the counts below could
    // not show them.
    shared->play(request("tr-a"));
    const auto published = events->states().size();
    auto ticker = spawn_player_ticker(shared, scheduler, std::chrono::milliseconds(500));
    ASSERT_EQ(scheduler.queued.size(), 1u);
    EXPECT_EQ(scheduler.queued[0].first.count(), 0);  // the first tick comes at once
    ASSERT_TRUE(scheduler.run_next());
    EXPECT_EQ(events->states().size(), published + 1);
    ASSERT_EQ(scheduler.queued.size(), 1u);  // the next waits for this one to finish
    // The range accepts a delay a little shorter than the period, so a ticker that takes off the
    // time already spent still passes, while one that waits longer than 500 ms does not.
    EXPECT_GT(scheduler.queued[0].first.count(), 400);
    EXPECT_LE(scheduler.queued[0].first.count(), 500);

    // The exception leaves is_playing inside the tick. If it escaped the ticker's task, run_next
    // would throw and no further tick would be queued.
    output->on_is_playing = [] { throw std::runtime_error("device gone"); };
    ASSERT_TRUE(scheduler.run_next());  // a failed tick is dropped, the ticker goes on
    EXPECT_EQ(scheduler.queued.size(), 1u);
    output->on_is_playing = nullptr;

    ticker->stop();
    // Stopping does not withdraw the timer that is already queued. It still fires once, and must
    // then queue no successor.
    ASSERT_TRUE(scheduler.run_next());
    EXPECT_TRUE(scheduler.queued.empty());
}

}  // namespace
}  // namespace orvane::app::media
