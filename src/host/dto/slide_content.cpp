/*
 * Reads a slide's JSON into a SlideContent and writes it back in either key order. Reading is
 * strict about the text keys, while a background may be a string, an object or something else and
 * ends as one record of type, value and loop. `from` and `to_slide` connect this to the broadcast
 * slide, whose payload is the record's text. One template writes both key orders, so their content
 * cannot differ.
 */
#include "host/dto/slide_content.hpp"

#include <initializer_list>

namespace orvane::host::dto {

const char* type_word(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "a sequence";
        case Json::value_t::object: return "a map";
        case Json::value_t::binary: return "bytes";
        case Json::value_t::discarded: return "nothing";
        // Covers the three numeric kinds: signed, unsigned and floating point.
        default: return "a number";
    }
}

namespace {

std::string invalid(const std::string& key, const Json& got, const char* expected) {
    return key + ": invalid type: " + type_word(got) + ", expected " + expected;
}

bool starts_with_any(std::string_view s, std::initializer_list<std::string_view> prefixes) {
    for (auto p : prefixes)
        if (s.starts_with(p)) return true;
    return false;
}

app::Expected<SlideBackground, std::string> read_background(const Json& v) {
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s.empty()) return SlideBackground::default_background();
        // Prefixes are matched with their case and before the video test: "#intro.mp4" is a
        // colour, while "/clips/intro.mp4?t=5" falls through and becomes a looping video. What
        // matches neither test is taken as an image address.
        if (starts_with_any(s, {"#", "rgb", "hsl", "linear-gradient"})) return SlideBackground{"color", s, std::nullopt};
        if (is_video_url(s)) return SlideBackground{"video", s, true};
        return SlideBackground{"image", s, std::nullopt};
    }
    // Null, a number, a boolean or an array gives the default instead of a refusal; only a wrongly
    // typed member inside an object refuses the slide.
    if (!v.is_object()) return SlideBackground::default_background();

    // Members that are missing keep the struct's own defaults, so {} reads as "color" with an
    // empty value.
    SlideBackground bg;
    if (auto it = v.find("type"); it != v.end()) {
        if (!it->is_string()) return app::fail("background." + invalid("type", *it, "a string"));
        bg.type = it->get<std::string>();
    }
    if (auto it = v.find("value"); it != v.end()) {
        if (!it->is_string()) return app::fail("background." + invalid("value", *it, "a string"));
        bg.value = it->get<std::string>();
    }
    if (auto it = v.find("loop"); it != v.end() && !it->is_null()) {
        if (!it->is_boolean()) return app::fail("background." + invalid("loop", *it, "a boolean"));
        bg.loop = it->get<bool>();
    }
    // The address outranks the stated type: type "image" with value "a.mp4" becomes a video. The
    // test below asks whether `loop` was given, not whether it is true, so an explicit false is
    // kept.
    if (is_video_url(bg.value)) {
        bg.type = "video";
        if (!bg.loop) bg.loop = true;
    }
    return bg;
}

}  // namespace

bool is_video_url(std::string_view url) {
    // Without a mark, find returns npos and substr keeps the whole address. "/v/a.MP4?x=.png" is
    // cut to "/v/a.MP4", lowered and matched by ".mp4".
    url = url.substr(0, url.find('?'));
    url = url.substr(0, url.find('#'));
    if (url.empty()) return false;
    std::string lower(url);
    // Lowers ASCII letters only, so the result does not depend on the locale and UTF-8 bytes stay
    // as they are.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    for (std::string_view ending : {".mp4", ".webm", ".mov", ".m4v", ".ogv"})
        if (std::string_view(lower).ends_with(ending)) return true;
    return false;
}

app::Expected<SlideContent, std::string> SlideContent::read(const Json& value) {
    if (!value.is_object()) return app::fail(std::string("invalid type: ") + type_word(value) + ", expected struct SlideContent");
    SlideContent out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "id" || key == "title" || key == "text") {
            if (!v.is_string()) return app::fail(invalid(key, v, "a string"));
            (key == "id" ? out.id : key == "title" ? out.title : out.text) = v.get<std::string>();
        } else if (key == "secondaryText") {
            // Null counts as missing here, unlike for the three texts above, and is not written
            // back.
            if (v.is_null()) continue;
            if (!v.is_string()) return app::fail(invalid(key, v, "a string"));
            out.secondary_text = v.get<std::string>();
        } else if (key == "background") {
            auto bg = read_background(v);
            if (!bg) return app::fail(bg.error());
            out.background = std::move(*bg);
        } else if (key == "meta") {
            out.meta = v;
        } else {
            out.extra.emplace(key, v);
        }
    }
    return out;
}

SlideContent SlideContent::from(const domain::broadcast::Slide& slide) {
    auto parsed = http::parse_strict(slide.payload);
    if (parsed.value) {
        auto content = read(*parsed.value);
        // A payload that reads keeps its own id, even an empty one; the slide's id is used only in
        // the fallback.
        if (content) return std::move(*content);
    }
    SlideContent fallback;
    fallback.id = slide.id;
    return fallback;
}

domain::broadcast::Slide SlideContent::to_slide() const { return {id, raw_of(to_ordered())}; }

namespace {
// The record in either key order: the values are the same, only the order of keys differs.
template <typename J>
J content_json(const SlideContent& c) {
    J out = J::object();
    out["id"] = c.id;
    out["title"] = c.title;
    out["text"] = c.text;
    if (c.secondary_text) out["secondaryText"] = *c.secondary_text;
    J bg = J::object();
    bg["type"] = c.background.type;
    bg["value"] = c.background.value;
    if (c.background.loop) bg["loop"] = *c.background.loop;
    out["background"] = std::move(bg);
    // Always written, as null when the slide had none.
    out["meta"] = J(c.meta);
    // Nothing filters these keys: `read` puts only unnamed ones in `extra`, and other code filling
    // it must do the same, since an entry "id" would replace the value set above.
    for (const auto& [key, v] : c.extra) out[key] = J(v);
    return out;
}
}  // namespace

OrderedJson SlideContent::to_ordered() const { return content_json<OrderedJson>(*this); }

Json SlideContent::to_value() const { return content_json<Json>(*this); }

}  // namespace orvane::host::dto
