#pragma once
// One pitch-shifted render of a library track, and the rules that name the new track and its
// file.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace orvane::domain::media {

// The largest shift one render applies, in semitones either way.
inline constexpr std::int32_t kRenderSemitoneLimit = 6;

struct RenderState {
    enum class Kind { Queued, Rendering, Failed, Done, Cancelled };
    Kind kind = Kind::Queued;
    std::string failure;  // the message of a Failed job; empty otherwise

    static RenderState failed(std::string message) { return {Kind::Failed, std::move(message)}; }
    bool operator==(const RenderState&) const = default;
};

// "queued", "rendering", "failed", "done" or "cancelled".
std::string_view wire_text(RenderState::Kind kind);

struct RenderJob {
    std::string id;               // "render-" and the registry's counter
    std::string source_track_id;  // the library track whose file is rendered
    std::int32_t semitones = 0;   // applied to the source file: -6..6, never 0
    std::int32_t total_semitones = 0;  // against the untransposed recording; may pass ±6
    std::string title;            // of the new track
    RenderState state;
    std::uint8_t percent = 0;     // 0..100

    bool operator==(const RenderJob&) const = default;
};

// A title's transposition suffix such as " (+2)" or " (−3)": the base before it and its value,
// 1..6 either way. A title without one is its own base, unchanged, with the value 0.
struct TitleSuffix {
    std::string base;
    std::int32_t semitones = 0;
};
TitleSuffix split_title_suffix(std::string_view title);

// The base without trailing white space, then " (+n)" or " (−n)" (U+2212) unless the total is 0.
std::string rendered_title(std::string_view base, std::int32_t total);

// The file name a render of that title is written under: one safe name ending in ".mp3" of at
// most 255 bytes. Separators, ":" and control characters become "_", leading white space goes,
// a long title is cut at a character boundary, and nothing left gives "track". From `copy` 2
// on, " (copy)" comes before the extension, for a name already taken.
std::string render_file_name(std::string_view title, unsigned copy = 1);

}  // namespace orvane::domain::media
