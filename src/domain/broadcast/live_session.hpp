#pragma once
// The one record of what every connected screen shows, the patch a client's full state update
// makes of it, and the pure rules that change it. No locking, no I/O.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/broadcast/slide.hpp"
#include "domain/broadcast/typography.hpp"
#include "domain/shared/raw_json.hpp"

namespace orvane::domain::broadcast {

enum class DisplayMode { Live, Clear, Blackout };

// The wire texts "live", "clear" and "blackout"; reading takes exactly these lower-case texts.
std::string_view display_mode_name(DisplayMode mode);
std::optional<DisplayMode> display_mode_from_name(std::string_view name);

enum class Direction { Next, Prev };

struct ReferenceScreen {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ReferenceScreen&) const = default;
};

struct BibleCalibration {
    bool active = false;
    double percent = 100.0;

    // The percent brought into 30..100; a percent that is not finite becomes 100.
    BibleCalibration normalized() const;
    bool operator==(const BibleCalibration&) const = default;
};

// One slot change of a full state update: leave it, empty it, or put a slide there.
struct SlidePatch {
    enum class Kind { Keep, Clear, Set };
    Kind kind = Kind::Keep;
    Slide slide;  // the slide of a Set patch

    static SlidePatch keep() { return {}; }
    static SlidePatch clear() { return {Kind::Clear, {}}; }
    static SlidePatch set(Slide slide) { return {Kind::Set, std::move(slide)}; }

    void apply(std::optional<Slide>& slot) const;
};

// A client's full state update; an absent field leaves the session's field as it is. Only the
// two slide slots can be made absent through it.
struct LiveUpdate {
    SlidePatch current_slide;
    SlidePatch preview_slide;
    std::optional<bool> is_live;
    std::optional<bool> is_blackout;
    std::optional<bool> is_clear_text;
    std::optional<bool> is_default_theme;
    std::optional<bool> dual_translation;
    std::optional<std::string> primary_translation;
    std::optional<std::string> secondary_translation;
    std::optional<bool> show_song_end_marker;
    std::optional<bool> show_empty_slide;
    std::optional<bool> show_reference_badge;
    std::optional<std::string> song_lines_mode;
    std::optional<double> bible_min_font_percent;
    std::optional<BibleCalibration> bible_calibration;
    std::optional<ReferenceScreen> reference_screen;
    std::optional<RawJson> selected_background;
    std::optional<std::string> slide_text_color;
    std::optional<std::uint32_t> background_dim;
    std::optional<RawJson> appearance_config;
    std::optional<Typography> typography;
    std::optional<DisplayMode> mode;
    // Set only together with a Set current slide, to put that slide on air at once.
    bool go_live = false;
};

// A default-constructed session is the initial one: mode clear with clear text on, not live,
// no blackout, no slides and no options.
struct LiveSession {
    DisplayMode mode = DisplayMode::Clear;
    std::optional<Slide> slide;
    std::optional<Slide> current_slide;
    std::optional<Slide> preview_slide;
    std::optional<bool> is_live = false;
    std::optional<bool> is_blackout = false;
    std::optional<bool> is_clear_text = true;
    std::optional<bool> is_default_theme;
    std::optional<bool> dual_translation;
    std::optional<std::string> primary_translation;
    std::optional<std::string> secondary_translation;
    std::optional<bool> show_song_end_marker;
    std::optional<bool> show_empty_slide;
    std::optional<bool> show_reference_badge;
    std::optional<std::string> song_lines_mode;
    std::optional<double> bible_min_font_percent;
    std::optional<BibleCalibration> bible_calibration;
    std::optional<ReferenceScreen> reference_screen;
    std::optional<RawJson> selected_background;
    std::optional<std::string> slide_text_color;
    std::optional<std::uint32_t> background_dim;
    std::optional<RawJson> appearance_config;
    std::optional<Typography> typography;

    // Puts a slide on air; the preview and the options stay.
    void show(const Slide& slide);
    // Replaces the preview.
    void preview(const Slide& slide);
    // Goes back on air with the slides held; false (and no change) when there are none.
    bool resume();
    // Applies a full state update; returns the slide it newly put on air, for the history.
    std::optional<Slide> apply(const LiveUpdate& update);

    bool operator==(const LiveSession&) const = default;

private:
    void go_on_air();
};

// The session and what a step forward would put on air: the value of every live change.
struct LiveSnapshot {
    LiveSession session;
    std::optional<Slide> next_slide;
    bool operator==(const LiveSnapshot&) const = default;
};

}  // namespace orvane::domain::broadcast
