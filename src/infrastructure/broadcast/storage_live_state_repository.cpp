/*
 * Translates the live session to and from one JSON value and hands that value to the storage.
 * Saving builds an object that leaves out most unset fields. Loading runs a reader over either an
 * object or an array of fixed length, collects the fields by their position in the key table, and
 * accepts the session only if none of them spoiled the read. The same reading code also judges,
 * during a save, whether the text already in the file is readable.
 */
#include "infrastructure/broadcast/storage_live_state_repository.hpp"

#include <array>
#include <limits>

#include "infrastructure/json/json_text.hpp"

namespace orvane::infra::broadcast {

using domain::broadcast::LiveSession;
using domain::broadcast::Slide;
using nlohmann::json;

namespace {

// The stored keys by position, the order in which the array form of the file gives them.
constexpr std::array<const char*, 22> kKeys = {
    "mode",           "slide",           "currentSlide",       "previewSlide",        "isLive",
    "isBlackout",     "isClearText",     "isDefaultTheme",     "dualTranslation",     "primaryTranslation",
    "secondaryTranslation", "showSongEndMarker", "showEmptySlide", "showReferenceBadge", "songLinesMode",
    "bibleMinFontPercent", "bibleCalibration", "referenceScreen", "selectedBackground", "slideTextColor",
    "backgroundDim", "appearanceConfig"};

// Indent -1 gives text on a single line, and the replace handler turns invalid UTF-8 into the
// replacement character where the default handler would throw.
std::string compact(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Slide and appearance texts come as strings from the session; one that does not parse becomes
// null, so it cannot stop the rest of the state from being saved.
json parsed_or_null(const std::string& text) {
    return infra::json::parse(text).value_or(json(nullptr));
}

// Accepts whole numbers from 0 to 4294967295. Both integer kinds are handled because the library
// keeps signed and unsigned values apart: 4294967296 fails the unsigned test, -1 the signed one,
// and 5.0 is refused at the top as a floating-point value.
std::optional<std::uint32_t> as_u32(const json& v) {
    if (!v.is_number_integer()) return std::nullopt;
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(n);
    }
    auto n = v.get<std::int64_t>();
    if (n < 0 || n > std::int64_t(std::numeric_limits<std::uint32_t>::max())) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

// Reads the listed keys of either form; the first value of a wrong type spoils the whole read.
class StoredReader {
public:
    // Keeps a reference only, so the JSON value must outlive the reader.
    explicit StoredReader(const json& value) : value_(value) {}

    // The array form must have exactly one element per key. Callers test this before any read,
    // since get indexes the array without a bounds check.
    bool shape_ok() const { return value_.is_object() || (value_.is_array() && value_.size() == kKeys.size()); }
    bool ok() const { return ok_; }

    // The value of a key, nullptr when it is absent or null.
    const json* get(std::size_t index) const {
        const json* v = nullptr;
        if (value_.is_object()) {
            auto it = value_.find(kKeys[index]);
            if (it != value_.end()) v = &*it;
        } else {
            v = &value_[index];
        }
        // Null and absent look the same to the callers, so neither spoils the read; the field just
        // stays unset.
        return v && !v->is_null() ? v : nullptr;
    }

    std::optional<bool> boolean(std::size_t i) {
        return typed<bool>(i, [](const json& v) { return v.is_boolean(); });
    }
    std::optional<std::string> text(std::size_t i) {
        return typed<std::string>(i, [](const json& v) { return v.is_string(); });
    }
    std::optional<double> number(std::size_t i) {
        return typed<double>(i, [](const json& v) { return v.is_number(); });
    }
    std::optional<std::uint32_t> u32(std::size_t i) {
        const json* v = get(i);
        if (!v) return std::nullopt;
        // A number of the right type can still be out of range, so this read checks by conversion
        // instead of going through typed.
        auto n = as_u32(*v);
        if (!n) ok_ = false;
        return n;
    }
    std::optional<domain::broadcast::BibleCalibration> calibration(std::size_t i) {
        const json* v = get(i);
        if (!v) return std::nullopt;
        auto active = v->is_object() ? v->find("active") : v->end();
        auto percent = v->is_object() ? v->find("percent") : v->end();
        // The test order matters: for a value that is not an object both iterators are end, and
        // the end tests keep them from being dereferenced.
        if (!v->is_object() || active == v->end() || !active->is_boolean() || percent == v->end() ||
            !percent->is_number()) {
            ok_ = false;
            return std::nullopt;
        }
        // The stored percent goes through normalized(), so the session may hold another value than
        // the file.
        return domain::broadcast::BibleCalibration{active->get<bool>(), percent->get<double>()}.normalized();
    }
    std::optional<domain::broadcast::ReferenceScreen> screen(std::size_t i) {
        const json* v = get(i);
        if (!v) return std::nullopt;
        std::optional<std::uint32_t> w, h;
        if (v->is_object()) {
            if (auto it = v->find("width"); it != v->end()) w = as_u32(*it);
            if (auto it = v->find("height"); it != v->end()) h = as_u32(*it);
        }
        // One test covers a value that is not an object, a missing side and a side that does not
        // fit: {"width": 1920} alone spoils the read.
        if (!w || !h) {
            ok_ = false;
            return std::nullopt;
        }
        return domain::broadcast::ReferenceScreen{*w, *h};
    }
    std::optional<std::string> raw(std::size_t i) {
        const json* v = get(i);
        if (!v) return std::nullopt;
        // Any JSON type is accepted here and kept as text, so this read never spoils the session.
        return compact(*v);
    }
    // A stored slide is an object or nothing; any other value spoils the read.
    std::optional<Slide> slide(std::size_t i) {
        const json* v = get(i);
        if (!v) return std::nullopt;
        if (!v->is_object()) {
            ok_ = false;
            return std::nullopt;
        }
        auto id = v->find("id");
        // A missing or non-string id gives an empty id rather than a failure; the payload keeps
        // the whole object, including keys this code does not know.
        return Slide{id != v->end() && id->is_string() ? id->get<std::string>() : std::string(), compact(*v)};
    }

private:
    template <typename T, typename Check>
    std::optional<T> typed(std::size_t i, Check check) {
        const json* v = get(i);
        if (!v) return std::nullopt;
        // The type is checked before the conversion, because get would throw on a mismatch such as
        // text read as a boolean.
        if (!check(*v)) {
            ok_ = false;
            return std::nullopt;
        }
        return v->get<T>();
    }

    const json& value_;
    bool ok_ = true;
};

template <typename T>
void put(json& out, const char* key, const std::optional<T>& value) {
    // An unset field leaves its key out, which reads back as unset, just as a null would.
    if (value) out[key] = *value;
}

}  // namespace

json stored_live_state(const LiveSession& s) {
    // The slide on air is usually the current one as well: its text is parsed once.
    const Slide* parsed_slide = nullptr;
    const json* parsed_value = nullptr;
    auto slide_value = [&](const Slide& slide) {
        // Compares the payload text, not the id, so two slides with one id but different content
        // are each parsed.
        if (parsed_slide && parsed_slide->payload == slide.payload) return *parsed_value;
        return parsed_or_null(slide.payload);
    };
    json out = json::object();
    out["mode"] = std::string(domain::broadcast::display_mode_name(s.mode));
    // This key is written even without a slide, as null, unlike the optional keys below.
    out["slide"] = s.slide ? parsed_or_null(s.slide->payload) : json(nullptr);
    if (s.slide) {
        parsed_slide = &*s.slide;
        // Points into the object being built. The library's default object is a std::map, whose
        // elements stay in place while later keys are added; an object type backed by a vector
        // could leave this pointer dangling.
        parsed_value = &out["slide"];
    }
    if (s.current_slide) out["currentSlide"] = slide_value(*s.current_slide);
    if (s.preview_slide) out["previewSlide"] = slide_value(*s.preview_slide);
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
        out["referenceScreen"] = {{"height", s.reference_screen->height}, {"width", s.reference_screen->width}};
    if (s.selected_background) out["selectedBackground"] = parsed_or_null(*s.selected_background);
    put(out, "slideTextColor", s.slide_text_color);
    put(out, "backgroundDim", s.background_dim);
    if (s.appearance_config) out["appearanceConfig"] = parsed_or_null(*s.appearance_config);
    return out;
}

std::optional<LiveSession> session_from_stored(const json& value) {
    StoredReader r(value);
    if (!r.shape_ok()) return std::nullopt;
    // The mode is the one required field: absent, null, not a string or an unknown name, it
    // rejects the whole value.
    const json* mode_value = r.get(0);
    if (!mode_value || !mode_value->is_string()) return std::nullopt;
    auto mode = domain::broadcast::display_mode_from_name(mode_value->get<std::string>());
    if (!mode) return std::nullopt;

    LiveSession s;
    s.mode = *mode;
    // The numbers are positions in kKeys, so a key inserted in the middle of the table shifts
    // every later read here and changes the meaning of files in array form.
    s.slide = r.slide(1);
    s.current_slide = r.slide(2);
    s.preview_slide = r.slide(3);
    s.is_live = r.boolean(4);
    s.is_blackout = r.boolean(5);
    s.is_clear_text = r.boolean(6);
    s.is_default_theme = r.boolean(7);
    s.dual_translation = r.boolean(8);
    s.primary_translation = r.text(9);
    s.secondary_translation = r.text(10);
    s.show_song_end_marker = r.boolean(11);
    s.show_empty_slide = r.boolean(12);
    s.show_reference_badge = r.boolean(13);
    s.song_lines_mode = r.text(14);
    s.bible_min_font_percent = r.number(15);
    s.bible_calibration = r.calibration(16);
    s.reference_screen = r.screen(17);
    s.selected_background = r.raw(18);
    s.slide_text_color = r.text(19);
    s.background_dim = r.u32(20);
    s.appearance_config = r.raw(21);
    // Reads go on after a bad field, so a single test at the end covers them all; for example, a
    // text in "isLive" discards a good slide too.
    if (!r.ok()) return std::nullopt;
    return s;
}

std::optional<LiveSession> StorageLiveStateRepository::load() {
    if (!storage_) return std::nullopt;
    auto value = storage_->read_json(storage_->dir() / kLiveStateFile);
    if (!value) return std::nullopt;
    return session_from_stored(*value);
}

void StorageLiveStateRepository::save(const LiveSession& session) {
    if (!storage_) return;
    // A file this server cannot read back is kept aside before it is replaced, not destroyed.
    storage_->save_live_state(stored_live_state(session), [](std::string_view text) {
        // Uses the same test as load, so a file counts as readable exactly when its parsed value
        // would give a session.
        auto value = infra::json::parse(text);
        return value && session_from_stored(*value).has_value();
    });
}

}  // namespace orvane::infra::broadcast
