/*
 * Checks how a live session moves between clear, blackout and live, and how a history list keeps
 * its newest entries. The session tests start from a fresh LiveSession, bring it to a starting
 * state through show(), preview() or direct writes to its public fields, then run the call under
 * test and compare fields. A LiveUpdate carries only what should change; apply() turns it into
 * slides, options and a mode, and returns a value when a new slide has gone on air. The remaining
 * tests cover percent bounds, typography equality and the history limit.
 */
#include "domain/broadcast/live_session.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/broadcast/history.hpp"

namespace orvane::domain::broadcast {
namespace {

// The id is pasted into the JSON without escaping, so pass ids that hold no quotes or backslashes.
Slide slide(const std::string& id) { return {id, "{\"id\":\"" + id + "\"}"}; }

TEST(LiveSession, FreshSessionIsClearWithClearTextAndNothingElse) {
    LiveSession s;
    EXPECT_EQ(s.mode, DisplayMode::Clear);
    EXPECT_EQ(s.is_clear_text, std::optional(true));
    // The flags are optionals, so this comparison demands a stored false; an empty optional would
    // not equal it.
    EXPECT_EQ(s.is_live, std::optional(false));
    EXPECT_EQ(s.is_blackout, std::optional(false));
    EXPECT_FALSE(s.slide || s.current_slide || s.preview_slide);
    EXPECT_FALSE(s.dual_translation || s.primary_translation || s.bible_calibration || s.typography);
}

TEST(LiveSession, ShowGoesLiveOverBlackoutAndKeepsThePreview) {
    LiveSession s;
    s.preview(slide("p"));
    // Blackout is held twice, as a flag and as the mode. Both are set by hand here so that show()
    // has both to undo.
    s.is_blackout = true;
    s.mode = DisplayMode::Blackout;
    s.show(slide("a"));
    EXPECT_EQ(s.mode, DisplayMode::Live);
    EXPECT_EQ(s.slide, slide("a"));
    EXPECT_EQ(s.current_slide, slide("a"));
    EXPECT_EQ(s.preview_slide, slide("p"));
    EXPECT_EQ(s.is_blackout, std::optional(false));
    EXPECT_EQ(s.is_clear_text, std::optional(false));
}

TEST(LiveSession, ResumeWithoutAnySlideChangesNothing) {
    LiveSession s;
    s.mode = DisplayMode::Blackout;
    // The copy is taken after the mode is set, so the comparison also proves that a failed resume
    // leaves Blackout in place.
    LiveSession before = s;
    EXPECT_FALSE(s.resume());
    EXPECT_EQ(s, before);
}

TEST(LiveSession, ResumeCopiesAPreviewOnlyWhenNoCurrentSlide) {
    LiveSession only_preview;
    only_preview.preview(slide("p"));
    EXPECT_TRUE(only_preview.resume());
    EXPECT_EQ(only_preview.slide, slide("p"));
    EXPECT_EQ(only_preview.current_slide, slide("p"));
    EXPECT_EQ(only_preview.preview_slide, slide("p"));
    EXPECT_EQ(only_preview.mode, DisplayMode::Live);

    LiveSession with_current;
    // Written directly instead of through show(), which would fill slide as well. Only this way do
    // current_slide and slide differ before the resume.
    with_current.current_slide = slide("c");
    with_current.preview(slide("p"));
    EXPECT_TRUE(with_current.resume());
    EXPECT_FALSE(with_current.slide);  // the slide on air is not filled from anywhere
    EXPECT_EQ(with_current.current_slide, slide("c"));
    EXPECT_EQ(with_current.is_live, std::optional(true));
}

TEST(LiveSession, ModeRulesOfAFullUpdate) {
    struct Case {
        const char* name;
        bool blackout_before;
        std::optional<bool> is_live, is_blackout, is_clear_text;
        std::optional<DisplayMode> mode;
        DisplayMode expected;
    };
    // An empty {} means the update does not give that field. Together the rows fix the precedence:
    // blackout beats live and clear text, clear text beats live, and a given mode beats the flags.
    // The same live and blackout flags end in Blackout in the third row but in Live in the last,
    // where the mode is given.
    const std::vector<Case> cases = {
        {"not live during blackout stays blackout", true, false, {}, {}, {}, DisplayMode::Blackout},
        {"not live without blackout clears", false, false, {}, {}, {}, DisplayMode::Clear},
        {"live and blackout ends in blackout", false, true, true, {}, {}, DisplayMode::Blackout},
        {"live and clear text ends in clear", false, true, {}, true, {}, DisplayMode::Clear},
        {"clear text during blackout stays blackout", true, {}, {}, true, {}, DisplayMode::Blackout},
        {"explicit mode wins", false, true, true, {}, DisplayMode::Live, DisplayMode::Live},
    };
    for (const auto& c : cases) {
        LiveSession s;
        // Rows without a blackout keep the fresh session, whose mode is Clear.
        if (c.blackout_before) {
            s.is_blackout = true;
            s.mode = DisplayMode::Blackout;
        }
        LiveUpdate u;
        u.is_live = c.is_live;
        u.is_blackout = c.is_blackout;
        u.is_clear_text = c.is_clear_text;
        u.mode = c.mode;
        s.apply(u);
        EXPECT_EQ(s.mode, c.expected) << c.name;
    }
}

TEST(LiveSession, SlidePatchesOfAFullUpdate) {
    LiveSession s;
    s.show(slide("a"));
    s.preview(slide("p"));
    // A slide patch can leave, clear or set its slide. Clearing current_slide empties slide too,
    // while the preview patch, left at its default, changes nothing.
    LiveUpdate clear;
    clear.current_slide = SlidePatch::clear();
    s.apply(clear);
    EXPECT_FALSE(s.slide);
    EXPECT_FALSE(s.current_slide);
    EXPECT_EQ(s.preview_slide, slide("p"));

    LiveUpdate set_preview;
    set_preview.preview_slide = SlidePatch::set(slide("q"));
    s.apply(set_preview);
    EXPECT_EQ(s.preview_slide, slide("q"));
}

TEST(LiveSession, UpdateReportsOnlyASlideNewlyOnAir) {
    struct Case {
        const char* name;
        std::optional<std::string> on_air_before;
        std::string new_id;
        bool live;
        bool go_live;
        bool recorded;
    };
    const std::vector<Case> cases = {
        {"new slide while live", "a", "b", true, false, true},
        {"first slide while live", std::nullopt, "b", true, false, true},
        {"same id again", "a", "a", true, false, false},
        {"empty id", std::nullopt, "", true, false, false},
        {"not live", std::nullopt, "b", false, false, false},
        {"go live puts it on air", std::nullopt, "b", false, true, true},
    };
    for (const auto& c : cases) {
        LiveSession s;
        // show() already makes the session live, so rows with an earlier slide start on air. The
        // others start from a clear session and rely on the update alone.
        if (c.on_air_before) s.show(slide(*c.on_air_before));
        LiveUpdate u;
        u.current_slide = SlidePatch::set(slide(c.new_id));
        // With go_live the is_live field stays empty, so the Live mode checked below can come only
        // from go_live.
        if (!c.go_live) u.is_live = c.live;
        u.go_live = c.go_live;
        auto result = s.apply(u);
        // What counts is the id: "a" followed by "b" while live gives a result, while "a" followed
        // by "a" gives none.
        EXPECT_EQ(result.has_value(), c.recorded) << c.name;
        if (c.go_live) EXPECT_EQ(s.mode, DisplayMode::Live) << c.name;
    }
}

TEST(LiveSession, UpdateStoresOptionsAsGivenAndKeepsTheRest) {
    LiveSession s;
    s.primary_translation = "RST+";
    LiveUpdate u;
    // An empty string is a given value and must be stored as such; it is not the same as a field
    // left out, like primary_translation here, which keeps "RST+".
    u.secondary_translation = "";
    u.background_dim = 40;
    s.apply(u);
    EXPECT_EQ(s.primary_translation, std::optional<std::string>("RST+"));
    EXPECT_EQ(s.secondary_translation, std::optional<std::string>(""));
    EXPECT_EQ(s.background_dim, std::optional<std::uint32_t>(40));
}

TEST(BibleCalibration, PercentIsBroughtIntoBounds) {
    const double inf = std::numeric_limits<double>::infinity();
    // Finite values are clamped to 30 to 100, so 12 becomes 30. Values that are not finite become
    // 100, even minus infinity, so they have to be caught before the clamp, which would turn it
    // into 30.
    const std::vector<std::pair<double, double>> cases = {
        {std::nan(""), 100}, {inf, 100}, {-inf, 100}, {12, 30}, {250, 100}, {55.5, 55.5}};
    for (auto [given, expected] : cases) {
        auto c = BibleCalibration{true, given}.normalized();
        EXPECT_EQ(c.percent, expected) << given;
        EXPECT_TRUE(c.active);
    }
}

TEST(Typography, MinFontPercentAndEquality) {
    const double inf = std::numeric_limits<double>::infinity();
    // The same bounds of 30 and 100, but here the fallback for values that are not finite is 70,
    // so minus infinity gives 70 and not 30.
    const std::vector<std::pair<double, double>> cases = {
        {std::nan(""), 70}, {inf, 70}, {-inf, 70}, {10, 30}, {150, 100}, {55.5, 55.5}};
    for (auto [given, expected] : cases) EXPECT_EQ(normalize_min_font_percent(given), expected) << given;

    EXPECT_EQ(Typography{}, Typography{});
    // Equality compares the doubles themselves, and NaN differs from itself. A Typography holding
    // NaN therefore looks changed whenever it is compared, even with its own copy.
    Typography nan;
    nan.size_percent = std::nan("");
    EXPECT_FALSE(nan == nan);
}

TEST(History, RecordKeepsTheNewestUpToTheLimit) {
    History h(200);
    // Fills the history exactly to its limit with s0 to s199, so the next record is the first that
    // must push one out.
    for (int i = 0; i < 200; ++i) h.record("s" + std::to_string(i), i);
    auto entry = h.record("newest", 999);
    EXPECT_EQ(entry, (HistoryEntry{"newest", 999}));
    EXPECT_EQ(h.size(), 200u);
    EXPECT_EQ(h.entries().front().slide, "newest");
    EXPECT_EQ(h.entries().back().slide, "s1");  // s0 is gone
    EXPECT_TRUE(h.recent(0).empty());
    EXPECT_EQ(h.recent(3).size(), 3u);
    EXPECT_EQ(h.recent(500).size(), 200u);

    // A limit of zero accepts the call but keeps nothing.
    History none(0);
    none.record("x", 1);
    EXPECT_EQ(none.size(), 0u);

    // The list is given newest first, so cutting it to the limit of 2 drops "c" from the end.
    auto restored = History::restore({{"a", 3}, {"b", 2}, {"c", 1}}, 2);
    EXPECT_EQ(restored.entries(), (std::vector<HistoryEntry>{{"a", 3}, {"b", 2}}));
    // Clearing removes the entries but leaves the limit as it was.
    restored.clear();
    EXPECT_EQ(restored.size(), 0u);
    EXPECT_EQ(restored.limit(), 2u);
}

}  // namespace
}  // namespace orvane::domain::broadcast
