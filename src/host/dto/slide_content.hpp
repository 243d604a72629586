#pragma once
// The JSON view of a slide: six named keys, a lenient reading of the background, and every
// other key carried through unchanged in `extra`.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "application/shared/expected.hpp"
#include "domain/broadcast/slide.hpp"
#include "host/dto/slide_json.hpp"

namespace orvane::host::dto {

struct SlideBackground {
    std::string type = "color";
    std::string value;
    std::optional<bool> loop;

    // Black colour: what a slide without a usable background shows.
    static SlideBackground default_background() { return {"color", "#000000", std::nullopt}; }
    bool operator==(const SlideBackground&) const = default;
};

// How a refusal names the JSON type it got: "null", "a string", "a sequence", "a map", ...
const char* type_word(const Json& value);

// Whether an address names a video file, by the ending of its path alone.
bool is_video_url(std::string_view url);

struct SlideContent {
    std::string id;
    std::string title;
    std::string text;
    std::optional<std::string> secondary_text;
    SlideBackground background = SlideBackground::default_background();
    Json meta;                          // opaque, null when missing
    std::map<std::string, Json> extra;  // every key not named above

    // Reads a slide object; the error names the offending key.
    static app::Expected<SlideContent, std::string> read(const Json& value);
    // Never fails: a payload that does not read gives a record holding only the slide's id.
    static SlideContent from(const domain::broadcast::Slide& slide);

    // The slide with this record's id and, as payload, the record as compact text.
    domain::broadcast::Slide to_slide() const;
    // Declared key order: for HTTP answers and payload text.
    OrderedJson to_ordered() const;
    // Keys in ascending order at every level: for WebSocket messages and map-built answers.
    Json to_value() const;
};

}  // namespace orvane::host::dto
