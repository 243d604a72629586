/*
 * Builds slide settings from a live session by starting at the struct's defaults and overwriting
 * those for which the session holds a value.
 */
#include "application/broadcast/navigation_settings.hpp"

namespace orvane::app::broadcast {

NavigationSettings NavigationSettings::from_session(const domain::broadcast::LiveSession& session) {
    NavigationSettings s;
    if (session.song_lines_mode) s.song_lines_mode = *session.song_lines_mode;
    // The session's percent is normalised before use; without one the default of 70 stays.
    if (session.bible_min_font_percent)
        s.bible_min_font_percent = domain::broadcast::normalize_min_font_percent(*session.bible_min_font_percent);
    // Width and height are replaced as a pair.
    if (session.reference_screen) {
        s.screen_width = session.reference_screen->width;
        s.screen_height = session.reference_screen->height;
    }
    if (session.typography) s.typography = *session.typography;
    s.dual_translation = session.dual_translation.value_or(false);
    if (session.primary_translation) s.primary_translation = *session.primary_translation;
    if (session.secondary_translation) s.secondary_translation = *session.secondary_translation;
    return s;
}

}  // namespace orvane::app::broadcast
