/*
 * Builds the JSON of what is on air from one snapshot, and the STATE_UPDATE message around it. A
 * single template, state_of, lists the keys for both the declared and the ascending order, so the
 * two forms carry the same fields. LiveStateTexts remembers the last snapshot and its text under
 * one mutex, and state_update_text can wrap such a text without parsing it again.
 */
#include "host/dto/live_state.hpp"

#include <type_traits>
#include <utility>

#include "host/dto/slide_content.hpp"

namespace orvane::host::dto {

using domain::broadcast::LiveSession;
using domain::broadcast::Slide;

namespace {

// An unset value leaves its key out altogether; it is not sent as null.
template <typename J, typename T>
void put(J& out, const char* key, const std::optional<T>& value) {
    if (value) out[key] = *value;
}

// The JSON of a slide in either key order; a slide that appears twice in one state (on air and
// current, say) is read from its text once.
template <typename J>
class SlideValues {
public:
    J of(const Slide& slide) {
        for (const auto& [payload, value] : seen_)
            if (*payload == slide.payload) return value;
        auto content = SlideContent::from(slide);
        J value;
        if constexpr (std::is_same_v<J, Json>) value = content.to_value();
        else value = content.to_ordered();
        seen_.emplace_back(&slide.payload, value);
        return value;
    }

private:
    // Points at payloads inside the snapshot, so this object must not outlive it; state_of asks
    // for at most four slides, so a linear search is enough.
    std::vector<std::pair<const std::string*, J>> seen_;
};

// The text becomes a Json first, so its nested keys are in ascending order even inside the
// declared-order form.
template <typename J>
J raw_value(const std::string& text) {
    if constexpr (std::is_same_v<J, Json>) return value_of(text);
    else return OrderedJson(value_of(text));
}

template <typename J>
J state_of(const domain::broadcast::LiveSnapshot& snapshot) {
    const LiveSession& s = snapshot.session;
    SlideValues<J> slides;
    J out = J::object();
    out["mode"] = std::string(domain::broadcast::display_mode_name(s.mode));
    // slide and nextSlide are always present, null when there is none; currentSlide and
    // previewSlide are left out instead.
    out["slide"] = s.slide ? slides.of(*s.slide) : J(nullptr);
    if (s.current_slide) out["currentSlide"] = slides.of(*s.current_slide);
    if (s.preview_slide) out["previewSlide"] = slides.of(*s.preview_slide);
    out["nextSlide"] = snapshot.next_slide ? slides.of(*snapshot.next_slide) : J(nullptr);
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
    if (s.selected_background) out["selectedBackground"] = raw_value<J>(*s.selected_background);
    put(out, "slideTextColor", s.slide_text_color);
    put(out, "backgroundDim", s.background_dim);
    if (s.appearance_config) out["appearanceConfig"] = raw_value<J>(*s.appearance_config);
    return out;
}

std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

OrderedJson live_state_json(const domain::broadcast::LiveSnapshot& snapshot) { return state_of<OrderedJson>(snapshot); }

Json live_state_value(const domain::broadcast::LiveSnapshot& snapshot) { return state_of<Json>(snapshot); }

Json state_update_message(const domain::broadcast::LiveSnapshot& snapshot) {
    return Json{{"state", live_state_value(snapshot)}, {"type", "STATE_UPDATE"}};
}

std::string state_update_text(const std::string& state_text) {
    // The text is spliced in as it stands, so it must already be valid JSON; "state" before "type"
    // keeps the keys ascending.
    return R"({"state":)" + state_text + R"(,"type":"STATE_UPDATE"})";
}

std::shared_ptr<const std::string> LiveStateTexts::state_text(const domain::broadcast::LiveSnapshot& snapshot) {
    {
        std::lock_guard lock(mutex_);
        if (text_ && snapshot_ == snapshot) return text_;
    }
    // Written outside the lock so that other callers are not held up; two threads may then both
    // render one snapshot, and the last to store is remembered.
    auto text = std::make_shared<const std::string>(compact(live_state_value(snapshot)));
    std::lock_guard lock(mutex_);
    // Both fields change under one lock, so a text is not paired with another snapshot; earlier
    // callers keep the old text alive through their own pointer.
    snapshot_ = snapshot;
    text_ = text;
    return text;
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
