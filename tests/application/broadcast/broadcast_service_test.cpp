/*
 * Runs a broadcast service over in-memory fakes and checks what each call does to the session, the
 * screens, the history and the store. Calls go in through control(), update_live() or a direct
 * method; effects are read back from the returned session and events, and from the fakes, which
 * share one journal so that the order of publish, push and save can be compared. Next-slide
 * lookups are counted in the navigation fake, which shows when a snapshot came from memory. The
 * content revision ties the two together: raising it outdates the remembered next slide, and
 * republish() then decides whether the screens need a new event.
 */
#include "application/broadcast/broadcast_service.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "application/broadcast/broadcast_fakes.hpp"

namespace orvane::app::broadcast {
namespace {

using domain::broadcast::Direction;
using domain::broadcast::DisplayMode;
using domain::broadcast::LiveCommand;
using domain::broadcast::LiveSession;
using domain::broadcast::LiveUpdate;
using domain::broadcast::SlidePatch;
using test::slide;

// Gives each test a fresh rig and a service started from it. A test that needs other stored data
// fills a rig first and builds a second service, because the stored session is read when a service
// starts.
class BroadcastServiceTest : public ::testing::Test {
protected:
    test::BroadcastRig rig;
    // Has to stay below rig: members are initialised in declaration order, and this one is built
    // from it.
    std::unique_ptr<BroadcastService> service = rig.service();

    // Appends rows, so a second call extends the plan. The revision stays as it is, which means a
    // next slide already worked out is not outdated by this call alone.
    void plan(std::initializer_list<const char*> ids) {
        for (auto id : ids) rig.plan->slides.push_back({id, slide(id)});
    }
    // Hands back the session together with the events raised, so a test can tell a call that
    // succeeded without effect from one that changed something.
    Outcome<domain::broadcast::LiveSnapshot> run(LiveCommand::Value command) {
        auto out = service->control(LiveCommand{std::move(command)});
        EXPECT_TRUE(out.ok());
        return std::move(out).value();
    }
    // NoSlides is only a filler for an unexpected success. The failed expectation has already
    // marked the test as failed by then, even where the caller compares with NoSlides.
    BroadcastError refused(LiveCommand::Value command) {
        auto out = service->control(LiveCommand{std::move(command)});
        EXPECT_FALSE(out.ok());
        return out.ok() ? BroadcastError::NoSlides : out.error();
    }
    // Empties the journal alone. Events, history rows and the stored session remain, so counts of
    // those still include what happened before this call.
    void clear_journal() { rig.journal->clear(); }
};

// An empty session has no slide to step from, so the snapshot leaves the next slide empty without
// asking the navigation at all.
TEST_F(BroadcastServiceTest, FreshServiceAnswersTheInitialSessionWithoutNavigating) {
    auto snap = service->snapshot();
    EXPECT_EQ(snap.session, LiveSession{});
    EXPECT_FALSE(snap.next_slide);
    EXPECT_EQ(rig.navigation->step_calls, 0);
    EXPECT_TRUE(rig.journal->empty());  // nothing published or saved by starting
}

TEST_F(BroadcastServiceTest, StartsFromTheStoredSessionAndHistory) {
    test::BroadcastRig stored;
    LiveSession session;
    session.show(slide("a"));
    stored.live_state->stored = session;
    stored.history->rows = {{"h3", 3}, {"h2", 2}, {"h1", 1}};
    // The argument limits the history: of three stored rows, newest first, h1 is dropped, although
    // history(10) below would have room for it.
    auto svc = stored.service(2);
    EXPECT_EQ(svc->live(), session);
    EXPECT_EQ(svc->history(10), (std::vector<domain::broadcast::HistoryEntry>{{"h3", 3}, {"h2", 2}}));
}

TEST_F(BroadcastServiceTest, NextSlideIsWorkedOutOncePerChange) {
    plan({"a", "b", "c"});
    run(LiveCommand::Show{slide("a"), {}});
    // Counted after the show, since showing may already have worked out the next slide. What
    // matters is that the two snapshots that follow add no lookup.
    const int after_show = rig.navigation->step_calls;
    EXPECT_EQ(service->snapshot().next_slide, slide("b"));
    service->snapshot();
    EXPECT_EQ(rig.navigation->step_calls, after_show);

    rig.revision->value++;  // a content change misses the cache
    service->snapshot();
    EXPECT_EQ(rig.navigation->step_calls, after_show + 1);
}

// The key lets callers keep what they built from a snapshot: it must change with every change
// of what a snapshot holds, and a snapshot that needs a navigation step is not taken from memory.
TEST_F(BroadcastServiceTest, SnapshotKeysFollowEveryChangeAndMemoryOnlySnapshotsNeverNavigate) {
    plan({"a", "b", "c"});
    // The label is printed with every expectation, because all changes go through the same loop.
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The order matters, as all changes act on one service. The step needs the slide shown just
    // before it and moves from a to b; without that show it would be refused with NoSlides. Reset
    // comes last because it empties the session the others build on.
    const std::vector<Change> changes = {
        {"show", [&] { run(LiveCommand::Show{slide("a"), {}}); }},
        {"step", [&] { run(LiveCommand::Step{Direction::Next}); }},
        {"full update", [&] {
             LiveUpdate update;
             update.preview_slide = SlidePatch::set(slide("c"));
             service->update_live(update);
         }},
        {"content revision", [&] { rig.revision->value++; }},
        {"blackout", [&] { run(LiveCommand::Blackout{}); }},
        {"reset", [&] { service->reset(); }},
    };
    for (const auto& change : changes) {
        // Keys are compared around a single change, so a change that leaves the key alone is
        // caught under its own label.
        const auto before = service->snapshot_key();
        change.apply();
        const auto key = service->snapshot_key();
        EXPECT_FALSE(key == before) << change.what;

        const int steps = rig.navigation->step_calls;
        // With false the call may answer only from what is already known. Either it has a
        // snapshot, and the step counter must stand still, or it returns nothing and the branch
        // below allows the navigation.
        auto from_memory = service->keyed_snapshot(false);
        if (from_memory) {
            EXPECT_EQ(rig.navigation->step_calls, steps) << change.what;
        } else {
            // With true the next slide may be looked up. The result is remembered, so the same
            // question with false has to succeed right afterwards.
            auto computed = service->keyed_snapshot(true);
            ASSERT_TRUE(computed) << change.what;
            from_memory = service->keyed_snapshot(false);
            ASSERT_TRUE(from_memory) << change.what << ": once worked out, the next slide is known";
        }
        // The key was read before the next slide was worked out. Equality here means that filling
        // in the remembered slide does not count as a change; otherwise a caller's stored result
        // would be outdated by merely asking for it.
        EXPECT_EQ(from_memory->second, key) << change.what;
        EXPECT_EQ(from_memory->first, service->snapshot()) << change.what;
    }
}

TEST_F(BroadcastServiceTest, RepublishSendsOnlyWhatTheScreensHaveNotSeen) {
    plan({"a", "b"});
    // Connects a content change to the screens: each bump() now ends in a republish, which sends
    // an event only if the snapshot differs from the last one published.
    rig.revision->hook = [&] { service->republish(); };

    rig.revision->bump();  // nothing published yet: the first republish always sends
    EXPECT_EQ(rig.events->events.size(), 1u);
    rig.revision->bump();  // nothing changed for the screens
    EXPECT_EQ(rig.events->events.size(), 1u);

    run(LiveCommand::Show{slide("a"), {}});
    EXPECT_EQ(rig.events->events.size(), 2u);
    rig.plan->slides[1] = {"b", slide("b2")};  // the next slide changes with the content
    // The bump does two things here. It raises the revision, so the remembered next slide b is
    // worked out again as b2, and it runs the hook, which finds the difference and sends the third
    // event.
    rig.revision->bump();
    EXPECT_EQ(rig.events->events.size(), 3u);
    EXPECT_EQ(rig.events->last().next_slide, slide("b2"));
}

// A greeting answers one socket and is not a publication. republish() must compare with what was
// last published, not with what was last worked out; if the greeting counted as sent, the other
// screens would stay on the old b.
TEST_F(BroadcastServiceTest, AGreetingDoesNotHideAChangeFromTheOtherScreens) {
    plan({"a", "b"});
    run(LiveCommand::Show{slide("a"), {}});
    // The content changes, and a socket is greeted before the change hook runs.
    rig.plan->slides[1] = {"b", slide("b2")};
    // Raised directly instead of through bump(), so that the greeting falls between the change and
    // the republish made by hand below.
    rig.revision->value++;
    EXPECT_EQ(service->client_snapshot().next_slide, slide("b2"));
    // Taken after the greeting, so the one extra event can come only from republish().
    const auto published = rig.events->events.size();
    service->republish();
    ASSERT_EQ(rig.events->events.size(), published + 1);
    EXPECT_EQ(rig.events->last().next_slide, slide("b2"));
}

// Pins the order for a command: the screens get the event first, then the history row is pushed,
// then the session is saved. Without a payload of its own, the command records the payload of the
// slide.
TEST_F(BroadcastServiceTest, ShowPublishesThenRecordsThenSaves) {
    auto out = run(LiveCommand::Show{slide("a"), {}});
    EXPECT_EQ(*rig.journal, (test::Journal{"publish", "push {\"id\":\"a\"}", "save"}));
    EXPECT_EQ(out.events.size(), 1u);
    EXPECT_EQ(out.value.session.mode, DisplayMode::Live);
    EXPECT_EQ(rig.live_state->stored, out.value.session);

    clear_journal();
    // The second member replaces the slide's payload in the history only. Repeating a slide is not
    // filtered out, so the history grows from one row to two.
    run(LiveCommand::Show{slide("a"), std::string("{\"as\":\"sent\"}")});  // the same slide again is recorded again
    EXPECT_EQ(*rig.journal, (test::Journal{"publish", "push {\"as\":\"sent\"}", "save"}));
    EXPECT_EQ(service->history(10).size(), 2u);
}

// With neither a slide nor a preview, a resume succeeds with no events. That differs from a step,
// which is refused in the same situation.
TEST_F(BroadcastServiceTest, ResumeRecordsNothingAndWithoutSlidesDoesNothing) {
    auto nothing = run(LiveCommand::Resume{});
    EXPECT_TRUE(nothing.events.empty());
    EXPECT_TRUE(rig.journal->empty());

    // Only the preview is filled, which leaves the air empty. The resume then puts p on air and
    // makes the session live, yet pushes no history row.
    LiveUpdate preview;
    preview.preview_slide = SlidePatch::set(slide("p"));
    service->update_live(preview);
    // The update above wrote its own publish and save, which would otherwise be counted with those
    // of the resume.
    clear_journal();
    auto resumed = run(LiveCommand::Resume{});
    EXPECT_EQ(resumed.value.session.slide, slide("p"));
    EXPECT_EQ(resumed.value.session.mode, DisplayMode::Live);
    EXPECT_EQ(*rig.journal, (test::Journal{"publish", "save"}));
}

TEST_F(BroadcastServiceTest, SessionCommandsAndToggles) {
    // The commands run in order on a fresh service. The flags are compared as optionals, so an
    // expected false also requires that the flag has a value.
    struct Case {
        const char* name;
        std::vector<LiveCommand::Value> commands;
        DisplayMode mode;
        std::optional<bool> is_live, is_blackout, is_clear_text;
    };
    const auto show = LiveCommand::Show{slide("a"), {}};
    // How blackout ends depends on the flags. Blackout itself sets is_live to false, so toggling
    // it off gives Clear. The toggle keeps is_live true, so a second toggle returns to Live. If
    // clear text was switched on before, that flag outlasts the blackout: Live, Clear, Blackout,
    // then Clear again, with is_live still true.
    const std::vector<Case> cases = {
        {"hide", {show, LiveCommand::Hide{}}, DisplayMode::Clear, false, false, false},
        {"clear", {show, LiveCommand::Clear{}}, DisplayMode::Clear, false, false, true},
        {"blackout", {show, LiveCommand::Blackout{}}, DisplayMode::Blackout, false, true, false},
        // Turning blackout off never leaves the screens black.
        {"blackout then toggle goes to clear", {show, LiveCommand::Blackout{}, LiveCommand::BlackoutToggle{}},
         DisplayMode::Clear, false, false, false},
        {"toggle off while live with clear text goes to clear",
         {show, LiveCommand::ClearTextToggle{}, LiveCommand::BlackoutToggle{}, LiveCommand::BlackoutToggle{}},
         DisplayMode::Clear, true, false, true},
        {"toggle while live goes back to live",
         {show, LiveCommand::BlackoutToggle{}, LiveCommand::BlackoutToggle{}}, DisplayMode::Live, true, false, false},
        {"clear text toggle while live", {show, LiveCommand::ClearTextToggle{}}, DisplayMode::Clear, true, false, true},
        {"clear text toggle twice", {show, LiveCommand::ClearTextToggle{}, LiveCommand::ClearTextToggle{}},
         DisplayMode::Live, true, false, false},
    };
    for (const auto& c : cases) {
        // The rig is a temporary that ends with this statement, so the service itself has to keep
        // the fakes alive for the calls below. A new rig per case also keeps flags from leaking
        // into the next one.
        auto svc = test::BroadcastRig().service();
        for (const auto& cmd : c.commands) ASSERT_TRUE(svc->control(LiveCommand{cmd}).ok()) << c.name;
        auto s = svc->live();
        EXPECT_EQ(s.mode, c.mode) << c.name;
        EXPECT_EQ(s.is_live, c.is_live) << c.name;
        EXPECT_EQ(s.is_blackout, c.is_blackout) << c.name;
        EXPECT_EQ(s.is_clear_text, c.is_clear_text) << c.name;
        EXPECT_EQ(s.slide, slide("a")) << c.name;  // these commands never touch the slides
    }
}

// A stored session may lack the flag. The toggle treats a missing value as off, so the first
// toggle gives true and not false.
TEST_F(BroadcastServiceTest, AbsentToggleFlagTurnsOn) {
    LiveSession stored;
    stored.is_blackout.reset();
    rig.live_state->stored = stored;
    // The fixture's service started before the session was stored, so a second one is needed to
    // load it.
    auto svc = rig.service();
    ASSERT_TRUE(svc->control(LiveCommand{LiveCommand::BlackoutToggle{}}).ok());
    EXPECT_EQ(svc->live().is_blackout, std::optional(true));
    EXPECT_EQ(svc->live().mode, DisplayMode::Blackout);
}

TEST_F(BroadcastServiceTest, StepMovesOnAirOrInThePreviewAndNeverWraps) {
    plan({"a", "b", "c"});
    run(LiveCommand::Show{slide("c"), {}});
    clear_journal();
    // Stepping past the last slide is a success without effect, not a refusal: no event, no
    // history row and no save, and c stays on air.
    auto at_end = run(LiveCommand::Step{Direction::Next});
    EXPECT_TRUE(at_end.events.empty());
    EXPECT_TRUE(rig.journal->empty());
    EXPECT_EQ(at_end.value.session.slide, slide("c"));

    // While live, a step acts like a show: b goes on air and its payload becomes the newest
    // history row.
    run(LiveCommand::Step{Direction::Prev});
    EXPECT_EQ(service->live().slide, slide("b"));
    EXPECT_EQ(service->history(1).front().slide, slide("b").payload);

    run(LiveCommand::Hide{});
    // Hide ends the live state, so the next step touches the preview alone. The size is kept
    // because a preview move must not be recorded.
    const auto history_before = service->history(10).size();
    run(LiveCommand::Step{Direction::Prev});  // not live: the preview moves, the slide on air stays
    EXPECT_EQ(service->live().preview_slide, slide("a"));
    EXPECT_EQ(service->live().slide, slide("b"));
    EXPECT_EQ(service->history(10).size(), history_before);
}

// A step needs a slide to start from. The first refusal has no slide at all; the second is live
// with only a preview, which shows that a live session steps from the slide on air and does not
// fall back to the preview.
TEST_F(BroadcastServiceTest, StepWithoutAnAnchorHasNoSlides) {
    plan({"a"});
    EXPECT_EQ(refused(LiveCommand::Step{Direction::Next}), BroadcastError::NoSlides);

    LiveUpdate live_with_preview;
    live_with_preview.is_live = true;
    live_with_preview.preview_slide = SlidePatch::set(slide("a"));
    service->update_live(live_with_preview);
    clear_journal();
    EXPECT_EQ(refused(LiveCommand::Step{Direction::Next}), BroadcastError::NoSlides);
    EXPECT_TRUE(rig.journal->empty());
}

TEST_F(BroadcastServiceTest, ShowSongPicksTheSubSlideAndRemembersThePart) {
    rig.navigation->songs["s1"] = {slide("v1-0"), slide("v1-1"), slide("v1-2")};
    // Ties a slide id to its song and part; the last member marks a chorus. The service uses this
    // to learn which part was shown.
    rig.navigation->song_parts["v1-0"] = {"s1", "v1", false};
    rig.navigation->song_parts["v1-2"] = {"s1", "v1", false};

    // Index 7 lies beyond the three slides of the part, so it is brought down to the last one,
    // v1-2. With live set to false the slide goes to the preview and the history stays empty.
    LiveCommand::ShowSong song{{std::nullopt, "s1", "v1"}, 7, false, std::nullopt};
    auto preview = run(song);
    EXPECT_EQ(preview.value.session.preview_slide, slide("v1-2"));
    EXPECT_FALSE(preview.value.session.slide);
    EXPECT_TRUE(service->history(10).empty());

    // Index 0 is in range and is used as it is. The slide now goes on air, which adds the first
    // history row.
    song.sub_index = 0;
    song.live = true;
    auto live = run(song);
    EXPECT_EQ(live.value.session.slide, slide("v1-0"));
    EXPECT_EQ(service->history(10).size(), 1u);
    // The second lookup is told which non-chorus part came last.
    EXPECT_EQ(rig.navigation->last_parts_seen,
              (std::vector<std::optional<std::string>>{std::nullopt, std::string("v1")}));

    clear_journal();
    song.target.song_id = "missing";
    EXPECT_EQ(refused(song), BroadcastError::SongNotFound);
    // A song that exists but yields no slides is refused like an unknown one, and neither refusal
    // publishes, records or saves.
    rig.navigation->songs["empty"] = {};
    song.target.song_id = "empty";
    EXPECT_EQ(refused(song), BroadcastError::SongNotFound);
    EXPECT_TRUE(rig.journal->empty());
}

// A verse may be split into several slides; the first goes on air. A book the navigation does not
// know gives VerseNotFound.
TEST_F(BroadcastServiceTest, ShowVerseShowsTheFirstPartOrFails) {
    rig.navigation->verses["JHN"] = {slide("jhn-0"), slide("jhn-1")};
    auto out = run(LiveCommand::ShowVerse{{"JHN", 3, 16}, true, std::nullopt});
    EXPECT_EQ(out.value.session.slide, slide("jhn-0"));
    EXPECT_EQ(refused(LiveCommand::ShowVerse{{"XYZ", 1, 1}, true, std::nullopt}), BroadcastError::VerseNotFound);
}

TEST_F(BroadcastServiceTest, ShowTextBuildsANewSlideEachTime) {
    // With the clock held at 42, two texts differ only by the running number at the end of the id:
    // text-42-0, then text-42-1.
    rig.clock->now = 42;
    run(LiveCommand::ShowText{"T", std::nullopt, "one", true, std::nullopt});
    EXPECT_EQ(service->live().slide->id, "text-42-0");
    // Building a slide uses up a number too, even though it is never shown.
    auto built = service->text_slide("", std::nullopt, "two", std::nullopt);
    EXPECT_EQ(built.id, "text-42-1");
    EXPECT_EQ(service->live().slide->id, "text-42-0");  // building alone changes nothing
}

// A full update saves before it pushes to the history, the reverse of a show command. Two parts
// arrive at once: v1 on air and the chorus c1 in the preview. Only v1 is remembered, as a chorus
// does not replace the last verse.
TEST_F(BroadcastServiceTest, FullUpdateSavesBeforeRecordingAndRemembersNonChorusParts) {
    rig.navigation->song_parts["verse"] = {"s1", "v1", false};
    rig.navigation->song_parts["chorus"] = {"s1", "c1", true};
    rig.navigation->songs["s1"] = {slide("verse")};
    LiveUpdate u;
    u.current_slide = SlidePatch::set(slide("verse"));
    u.preview_slide = SlidePatch::set(slide("chorus"));
    u.is_live = true;
    auto out = service->update_live(u);
    EXPECT_EQ(*rig.journal, (test::Journal{"publish", "save", "push {\"id\":\"verse\"}"}));
    EXPECT_EQ(out.events.size(), 1u);

    // Goes to the preview, and serves to read which part the service hands to the navigation.
    run(LiveCommand::ShowSong{{std::nullopt, "s1", std::nullopt}, 0, false, std::nullopt});
    EXPECT_EQ(rig.navigation->last_parts_seen.back(), std::optional<std::string>("v1"));

    clear_journal();
    // Carries no slide, so it is published and saved but adds nothing to the history.
    LiveUpdate options_only;
    options_only.song_lines_mode = "whole";
    service->update_live(options_only);
    EXPECT_EQ(*rig.journal, (test::Journal{"publish", "save"}));
}

// The limit is 200 rows. The loop fills it with s0 to s199; one more row keeps the returned size
// at 200, so the oldest has to go while the new one is first.
TEST_F(BroadcastServiceTest, HistoryRecordingIsCappedAndClearedInTheStoreToo) {
    for (int i = 0; i < 200; ++i) service->record_history("s" + std::to_string(i));
    EXPECT_EQ(service->record_history("last"), 200u);
    EXPECT_EQ(service->history(1).front().slide, "last");
    service->clear_history();
    EXPECT_TRUE(service->history(500).empty());
    EXPECT_TRUE(rig.history->rows.empty());
}

// A reset clears the session and the history in memory only. The store keeps its row and slide a,
// so a service started from it would load them again.
TEST_F(BroadcastServiceTest, ResetStoresNothingAndTheScreensLearnOfItNext) {
    run(LiveCommand::Show{slide("a"), {}});
    clear_journal();
    service->reset();
    EXPECT_TRUE(rig.journal->empty());
    EXPECT_EQ(service->live(), LiveSession{});
    EXPECT_TRUE(service->history(10).empty());
    EXPECT_EQ(rig.history->rows.size(), 1u);
    EXPECT_TRUE(rig.live_state->stored->slide.has_value());

    // The screens still show slide "a": a content change after the reset must send the reset session.
    service->republish();
    // One event from the show and one from the republish; the reset itself sent none.
    ASSERT_EQ(rig.events->events.size(), 2u);
    EXPECT_EQ(rig.events->last().session, LiveSession{});
}

// A session without options gets a full set of usable values, so the navigation never has to
// handle missing ones.
TEST_F(BroadcastServiceTest, SettingsFromASessionWithoutOptionsUseTheDefaults) {
    auto s = NavigationSettings::from_session(LiveSession{});
    EXPECT_EQ(s.song_lines_mode, "two-lines");
    EXPECT_EQ(s.bible_min_font_percent, 70.0);
    EXPECT_EQ(s.screen_width, 1920u);
    EXPECT_EQ(s.screen_height, 1080u);
    EXPECT_EQ(s.typography, domain::broadcast::Typography{});
    EXPECT_FALSE(s.dual_translation);
    EXPECT_EQ(s.primary_translation, "RST+");
    EXPECT_EQ(s.secondary_translation, "WEB");

    LiveSession tuned;
    // Below the lower bound, so 10 is raised to 30. The screen size is taken over from the session
    // instead of 1920 by 1080.
    tuned.bible_min_font_percent = 10;
    tuned.reference_screen = domain::broadcast::ReferenceScreen{1280, 720};
    auto t = NavigationSettings::from_session(tuned);
    EXPECT_EQ(t.bible_min_font_percent, 30.0);
    EXPECT_EQ(t.screen_width, 1280u);
}

}  // namespace
}  // namespace orvane::app::broadcast
