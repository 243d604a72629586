/*
 * Turns panel JSON into typed records through small readers that give nothing for a missing key or
 * a value of the wrong type. The readers accept the null pointer key_of returns, so lookups chain
 * without checks in between. live_command picks a command by name and refuses it when a required
 * key is unreadable, while live_update fills its fields independently and leaves the unreadable
 * ones absent. Slides in both go through parse_slide, and live_update also works out the
 * typography from the slide and configuration of the same state.
 */
#include "host/adapters/live_wire.hpp"

#include <limits>

#include "host/dto/slide_content.hpp"

namespace orvane::host::adapters {

using domain::broadcast::Direction;
using domain::broadcast::LiveCommand;
using domain::broadcast::LiveUpdate;
using domain::broadcast::SlidePatch;

namespace {

// The result points into the object and is valid only while that object lives unchanged. A key
// holding JSON null gives a pointer to that null, not nullptr; slide_patch relies on the
// difference.
const Json* key_of(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A JSON number written without fraction or exponent and not negative.
std::optional<std::uint64_t> non_negative(const Json* v) {
    if (!v || !v->is_number_integer()) return std::nullopt;
    // Unsigned values are taken first because one above the int64 maximum would come out negative
    // from the signed read below.
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    auto n = v->get<std::int64_t>();
    if (n < 0) return std::nullopt;
    return static_cast<std::uint64_t>(n);
}

// Numbers that do not fit 32 bits are refused rather than cut to their low bits, which would
// show another chapter or screen size than the one asked for.
std::optional<std::uint32_t> non_negative_u32(const Json* v) {
    auto n = non_negative(v);
    // 4294967295 passes and 4294967296 gives nothing; a plain cast would turn the latter into 0.
    if (!n || *n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

std::optional<std::string> string_of(const Json* v) {
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> bool_of(const Json* v) {
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

// Unlike the integer readers this takes fractions and negatives too: 90, 87.5 and -3 all come
// through, and limits are left to the caller.
std::optional<double> number_of(const Json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// Null and a missing key give the same result here, so a caller cannot tell "set to null" from
// "not sent".
std::optional<domain::RawJson> raw_unless_null(const Json* v) {
    if (!v || v->is_null()) return std::nullopt;
    return dto::raw_of(*v);
}

// A missing key keeps the slide, null clears it and a readable slide replaces it. A value that is
// present but unreadable also keeps, so a malformed slide does not wipe the one held.
SlidePatch slide_patch(const Json* v) {
    if (!v) return SlidePatch::keep();
    if (v->is_null()) return SlidePatch::clear();
    auto slide = parse_slide(*v);
    return slide ? SlidePatch::set(std::move(*slide)) : SlidePatch::keep();
}

std::string trim(const std::string& s) {
    const char* ws = " \t\n\r\f\v";
    auto b = s.find_first_not_of(ws);
    // A text of blanks alone has to leave here: substr with npos as its start would throw.
    if (b == std::string::npos) return {};
    // For "  Arial " the first kept index is 2 and the last is 6, so the length is 6 - 2 + 1 = 5.
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

std::optional<domain::broadcast::Slide> parse_slide(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto content = dto::SlideContent::read(value);
    if (!content) return std::nullopt;
    return content->to_slide();
}

// Commands that work without a payload are answered before the payload check, so their order
// against it matters. A payload that is present but not an object passes the check and then fails
// on the required keys, because kNone has none. An unknown name ends at the last return.
std::optional<LiveCommand> live_command(std::string_view name, const Json& message) {
    const Json* payload = key_of(message, "payload");
    static const Json kNone;  // a payload that is missing or not an object has none of the keys
    const Json& p = payload && payload->is_object() ? *payload : kNone;

    if (name == "SHOW") {
        const Json* slide = key_of(p, "slide");
        // Only a missing "slide" key means resume. A key that is null or unreadable refuses the
        // whole command instead.
        if (!slide) return LiveCommand{LiveCommand::Resume{}};
        auto parsed = parse_slide(*slide);
        if (!parsed) return std::nullopt;
        return LiveCommand{LiveCommand::Show{std::move(*parsed), dto::raw_of(*slide)}};
    }
    if (name == "HIDE") return LiveCommand{LiveCommand::Hide{}};
    if (name == "NEXT") return LiveCommand{LiveCommand::Step{Direction::Next}};
    if (name == "PREV") return LiveCommand{LiveCommand::Step{Direction::Prev}};
    if (name == "CLEAR") return LiveCommand{LiveCommand::Clear{}};
    if (name == "BLACKOUT") return LiveCommand{LiveCommand::Blackout{}};
    if (name == "BLACKOUT_TOGGLE") return LiveCommand{LiveCommand::BlackoutToggle{}};
    if (name == "CLEAR_TEXT_TOGGLE") return LiveCommand{LiveCommand::ClearTextToggle{}};

    if (!payload) return std::nullopt;
    // Anything but a JSON true counts as false, including 1 and the string "true".
    const bool live = bool_of(key_of(p, "live")).value_or(false);
    auto background = raw_unless_null(key_of(p, "background"));

    if (name == "SHOW_SONG") {
        auto song_id = string_of(key_of(p, "songId"));
        auto part_id = string_of(key_of(p, "partId"));
        if (!song_id || !part_id) return std::nullopt;
        LiveCommand::ShowSong c;
        c.target = {string_of(key_of(p, "collectionId")), std::move(*song_id), std::move(part_id)};
        // A missing, negative or fractional subIndex becomes 0 instead of refusing the command.
        c.sub_index = non_negative(key_of(p, "subIndex")).value_or(0);
        c.live = live;
        c.background = std::move(background);
        return LiveCommand{std::move(c)};
    }
    if (name == "SHOW_TEXT") {
        auto text = string_of(key_of(p, "text"));
        // An empty string is still a text and goes through. A missing title becomes an empty
        // string, while a missing subtitle stays absent.
        if (!text) return std::nullopt;
        return LiveCommand{LiveCommand::ShowText{string_of(key_of(p, "title")).value_or(""),
                                                 string_of(key_of(p, "subtitle")), std::move(*text), live,
                                                 std::move(background)}};
    }
    if (name == "SHOW_VERSE") {
        auto book = string_of(key_of(p, "book"));
        auto chapter = non_negative_u32(key_of(p, "chapter"));
        auto verse = non_negative_u32(key_of(p, "verse"));
        // Only presence and range are checked: chapter 0 or verse 0 passes, and nothing here looks
        // the verse up.
        if (!book || !chapter || !verse) return std::nullopt;
        return LiveCommand{LiveCommand::ShowVerse{{std::move(*book), *chapter, *verse}, live, std::move(background)}};
    }
    return std::nullopt;
}

LiveUpdate live_update(const Json& state) {
    LiveUpdate u;
    if (!state.is_object()) return u;
    auto key = [&](const char* k) { return key_of(state, k); };

    // The test is for the key, not its value: "currentSlide": null wins over a filled "slide" and
    // clears, and only a missing "currentSlide" falls back to "slide".
    const Json* slide = state.contains("currentSlide") ? key("currentSlide") : key("slide");
    u.current_slide = slide_patch(slide);
    u.preview_slide = slide_patch(key("previewSlide"));
    // Needs the slide and the configuration in the same state; an update with "appearanceConfig"
    // alone leaves the typography absent.
    u.typography = typography_for_slide(slide, key("appearanceConfig"));

    u.is_live = bool_of(key("isLive"));
    u.is_blackout = bool_of(key("isBlackout"));
    u.is_clear_text = bool_of(key("isClearText"));
    u.is_default_theme = bool_of(key("isDefaultTheme"));
    u.dual_translation = bool_of(key("dualTranslation"));
    u.primary_translation = string_of(key("primaryTranslation"));
    u.secondary_translation = string_of(key("secondaryTranslation"));
    u.show_song_end_marker = bool_of(key("showSongEndMarker"));
    u.show_empty_slide = bool_of(key("showEmptySlide"));
    u.show_reference_badge = bool_of(key("showReferenceBadge"));
    u.song_lines_mode = string_of(key("songLinesMode"));
    if (auto n = number_of(key("bibleMinFontPercent"))) u.bible_min_font_percent = domain::broadcast::normalize_min_font_percent(*n);

    if (const Json* cal = key("bibleCalibration")) {
        // Without a boolean "active" the whole calibration is ignored, whereas a missing percent
        // just counts as 100 before normalising.
        if (auto active = bool_of(key_of(*cal, "active"))) {
            domain::broadcast::BibleCalibration c{*active, number_of(key_of(*cal, "percent")).value_or(100.0)};
            u.bible_calibration = c.normalized();
        }
    }
    if (const Json* screen = key("referenceScreen")) {
        auto w = non_negative_u32(key_of(*screen, "width"));
        auto h = non_negative_u32(key_of(*screen, "height"));
        // Both sides or neither: a width of 1920 without a readable height sets no screen.
        if (w && h) u.reference_screen = domain::broadcast::ReferenceScreen{*w, *h};
    }
    u.selected_background = raw_unless_null(key("selectedBackground"));
    u.slide_text_color = string_of(key("slideTextColor"));
    u.background_dim = non_negative_u32(key("backgroundDim"));
    u.appearance_config = raw_unless_null(key("appearanceConfig"));
    if (auto mode = string_of(key("mode"))) {
        // Lowers ASCII letters only ('A' is 65 and becomes 97, 'a'), so the result does not depend
        // on the locale and UTF-8 bytes stay intact.
        for (char& c : *mode)
            if (c >= 'A' && c <= 'Z') c = char(c + 32);
        u.mode = domain::broadcast::display_mode_from_name(*mode);
    }
    return u;
}

std::optional<domain::broadcast::Typography> typography_for_slide(const Json* slide, const Json* config) {
    // A slide that is JSON null still counts as given here; it has no type and so gets the "text"
    // module.
    if (!slide || !config || config->is_null()) return std::nullopt;
    std::string module = "text";
    if (auto type = string_of(key_of(*slide, "type")); type && (*type == "text" || *type == "bible" || *type == "songs"))
        module = *type;
    return typography_from_config(*config, module);
}

// With mode "per-module" the module's own object is used if there is one; otherwise, as in any
// other mode, "global" is. Asking for "songs" when only modules.bible exists therefore gives the
// global style, and without a global object there is no typography.
std::optional<domain::broadcast::Typography> typography_from_config(const Json& config, std::string_view module) {
    const Json* settings = nullptr;
    if (string_of(key_of(config, "mode")) == "per-module") {
        const Json* modules = key_of(config, "modules");
        const Json* chosen = modules ? key_of(*modules, std::string(module).c_str()) : nullptr;
        if (chosen && chosen->is_object()) settings = chosen;
    }
    if (!settings) {
        const Json* global = key_of(config, "global");
        if (!global || !global->is_object()) return std::nullopt;
        settings = global;
    }
    // Begins with the default typography and overrides one field per readable key, so settings
    // without a "typography" object give the defaults, not nothing.
    domain::broadcast::Typography t;
    if (const Json* typo = key_of(*settings, "typography")) {
        if (auto family = string_of(key_of(*typo, "fontFamily"))) {
            auto trimmed = trim(*family);
            // A blank font name keeps the default family.
            if (!trimmed.empty()) t.font_family = std::move(trimmed);
        }
        if (auto v = number_of(key_of(*typo, "sizePercent"))) t.size_percent = *v;
        if (auto v = bool_of(key_of(*typo, "bold"))) t.bold = *v;
        if (auto v = bool_of(key_of(*typo, "uppercase"))) t.uppercase = *v;
        if (auto v = number_of(key_of(*typo, "lineHeight"))) t.line_height = *v;
        if (auto v = number_of(key_of(*typo, "lineGapPt"))) t.line_gap_pt = *v;
        if (auto v = bool_of(key_of(*typo, "fillWidth"))) t.fill_width = *v;
    }
    return t;
}

}  // namespace orvane::host::adapters
