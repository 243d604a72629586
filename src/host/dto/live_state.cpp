#include "host/dto/live_state.hpp"

#include "host/dto/slide_content.hpp"

namespace orvane::host::dto {

using domain::broadcast::LiveSession;
using domain::broadcast::Slide;

namespace {

template <typename T>
void put(OrderedJson& out, const char* key, const std::optional<T>& value) {
    if (value) out[key] = *value;
}

OrderedJson slide_json(const Slide& slide) { return SlideContent::from(slide).to_ordered(); }

}  // namespace

OrderedJson live_state_json(const domain::broadcast::LiveSnapshot& snapshot) {
    const LiveSession& s = snapshot.session;
    OrderedJson out = OrderedJson::object();
    out["mode"] = std::string(domain::broadcast::display_mode_name(s.mode));
    out["slide"] = s.slide ? slide_json(*s.slide) : OrderedJson(nullptr);
    if (s.current_slide) out["currentSlide"] = slide_json(*s.current_slide);
    if (s.preview_slide) out["previewSlide"] = slide_json(*s.preview_slide);
    out["nextSlide"] = snapshot.next_slide ? slide_json(*snapshot.next_slide) : OrderedJson(nullptr);
    put(out, "isLive", s.is_live);
    put(out, "isBlackout", s.is_blackout);
    put(out, "isClearText", s.is_clear_text);
    put(out, "isDefaultTheme", s.is_default_theme);
    put(out, "dualTranslation", s.dual_translation);
    put(out, "primaryTranslation", s.primary_translation);
    put(out, "secondaryTranslation", s.secondary_translation);
    put(out, "showSongEndMarker", s.show_song_end_marker);
    put(out, "showEmptySlide", s.show_empty_slide);
    put(out, "showReferenceBadge", s.show_reference_badge);
    put(out, "songLinesMode", s.song_lines_mode);
    put(out, "bibleMinFontPercent", s.bible_min_font_percent);
    if (s.bible_calibration)
        out["bibleCalibration"] = {{"active", s.bible_calibration->active}, {"percent", s.bible_calibration->percent}};
    if (s.reference_screen)
        out["referenceScreen"] = {{"width", s.reference_screen->width}, {"height", s.reference_screen->height}};
    if (s.selected_background) out["selectedBackground"] = OrderedJson(value_of(*s.selected_background));
    put(out, "slideTextColor", s.slide_text_color);
    put(out, "backgroundDim", s.background_dim);
    if (s.appearance_config) out["appearanceConfig"] = OrderedJson(value_of(*s.appearance_config));
    return out;
}

Json live_state_value(const domain::broadcast::LiveSnapshot& snapshot) { return Json(live_state_json(snapshot)); }

Json state_update_message(const domain::broadcast::LiveSnapshot& snapshot) {
    return Json{{"state", live_state_value(snapshot)}, {"type", "STATE_UPDATE"}};
}

OrderedJson history_items_json(const std::vector<domain::broadcast::HistoryEntry>& entries) {
    OrderedJson out = OrderedJson::array();
    for (const auto& e : entries) {
        OrderedJson item = OrderedJson::object();
        item["timestamp"] = e.timestamp;
        item["slide"] = OrderedJson(value_of(e.slide));
        out.push_back(std::move(item));
    }
    return out;
}

}  // namespace orvane::host::dto
