/*
 * Holds the rules that move slides between preview and air and keep the display mode in step with
 * the live, blackout and clear-text flags. Showing, resuming and a client's update with an
 * immediate start all end in the same step, which sets the mode and the three flags together. A
 * full update otherwise works the mode out from the flags it carries, in a fixed order where later
 * steps override earlier ones.
 */
#include "domain/broadcast/live_session.hpp"

#include <algorithm>
#include <cmath>

namespace orvane::domain::broadcast {

std::string_view display_mode_name(DisplayMode mode) {
    switch (mode) {
        case DisplayMode::Live: return "live";
        case DisplayMode::Clear: return "clear";
        case DisplayMode::Blackout: return "blackout";
    }
    return "clear";
}

std::optional<DisplayMode> display_mode_from_name(std::string_view name) {
    if (name == "live") return DisplayMode::Live;
    if (name == "clear") return DisplayMode::Clear;
    if (name == "blackout") return DisplayMode::Blackout;
    return std::nullopt;
}

BibleCalibration BibleCalibration::normalized() const {
    BibleCalibration out = *this;
    // The finite test has to come first, because std::clamp hands a NaN back unchanged. So 12.0
    // becomes 30.0, while minus infinity becomes 100.0 and not 30.0.
    out.percent = std::isfinite(percent) ? std::clamp(percent, 30.0, 100.0) : 100.0;
    return out;
}

void SlidePatch::apply(std::optional<Slide>& slot) const {
    switch (kind) {
        case Kind::Keep: break;
        case Kind::Clear: slot.reset(); break;
        case Kind::Set: slot = slide; break;
    }
}

void LiveSession::go_on_air() {
    mode = DisplayMode::Live;
    is_live = true;
    is_blackout = false;
    is_clear_text = false;
}

void LiveSession::show(const Slide& shown) {
    slide = shown;
    current_slide = shown;
    go_on_air();
}

void LiveSession::preview(const Slide& shown) { preview_slide = shown; }

bool LiveSession::resume() {
    if (!slide && !current_slide && !preview_slide) return false;
    // The preview goes on air only when no current slide is held. It is copied, so the preview
    // slot keeps it too.
    if (!current_slide) {
        slide = preview_slide;
        current_slide = preview_slide;
    }
    go_on_air();
    return true;
}

namespace {
template <typename T>
void take(std::optional<T>& field, const std::optional<T>& given) {
    if (given) field = given;
}
}  // namespace

std::optional<Slide> LiveSession::apply(const LiveUpdate& update) {
    // The id is copied before the slots change, as the last step compares it with the slide then
    // held.
    std::optional<std::string> before;
    if (slide) before = slide->id;

    switch (update.current_slide.kind) {
        case SlidePatch::Kind::Keep: break;
        case SlidePatch::Kind::Clear:
            slide.reset();
            current_slide.reset();
            break;
        case SlidePatch::Kind::Set:
            slide = update.current_slide.slide;
            current_slide = update.current_slide.slide;
            break;
    }
    update.preview_slide.apply(preview_slide);

    if (update.is_live) {
        is_live = update.is_live;
        if (*update.is_live) mode = DisplayMode::Live;
        else if (!is_blackout.value_or(false)) mode = DisplayMode::Clear;
    }
    if (update.is_blackout) {
        is_blackout = update.is_blackout;
        if (*update.is_blackout) mode = DisplayMode::Blackout;
    }
    // This runs after the blackout step, so it sees a blackout set by the same update: with both
    // flags true the mode ends as Blackout, not Clear.
    if (update.is_clear_text) {
        is_clear_text = update.is_clear_text;
        if (*update.is_clear_text && !is_blackout.value_or(false)) mode = DisplayMode::Clear;
    }

    take(is_default_theme, update.is_default_theme);
    take(dual_translation, update.dual_translation);
    take(primary_translation, update.primary_translation);
    take(secondary_translation, update.secondary_translation);
    take(show_song_end_marker, update.show_song_end_marker);
    take(show_empty_slide, update.show_empty_slide);
    take(show_reference_badge, update.show_reference_badge);
    take(song_lines_mode, update.song_lines_mode);
    take(bible_min_font_percent, update.bible_min_font_percent);
    take(bible_calibration, update.bible_calibration);
    take(reference_screen, update.reference_screen);
    take(selected_background, update.selected_background);
    take(slide_text_color, update.slide_text_color);
    take(background_dim, update.background_dim);
    take(appearance_config, update.appearance_config);
    take(typography, update.typography);

    if (update.go_live && slide) go_on_air();
    // An explicit mode comes last and so beats everything derived above; the flags keep their
    // values.
    if (update.mode) mode = *update.mode;

    // Slides are told apart by id alone: going from "a" to "b" while live returns "b", but sending
    // "a" again returns nothing, even with a new payload.
    if (is_live.value_or(false) && slide && !slide->id.empty() && (!before || *before != slide->id)) return slide;
    return std::nullopt;
}

}  // namespace orvane::domain::broadcast
