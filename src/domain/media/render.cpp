/*
 * Takes a transposition suffix off a title, puts a new one on, and turns the finished title into a
 * file name of bounded length. split_title_suffix and rendered_title are two halves of one cycle:
 * the first yields a bare base and a value, the second appends a total to a base. The functions
 * keep no state, and they walk text by whole UTF-8 characters where white space or length matters.
 */
#include "domain/media/render.hpp"

#include <cstdlib>
#include <limits>

#include "domain/media/track.hpp"
#include "domain/shared/text.hpp"

namespace orvane::domain::media {

namespace {

// The longest file name the file systems of the hall machine take, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::string_view kMinusSign = "\xE2\x88\x92";  // U+2212

// Scans forward because UTF-8 is decoded from the front; `end` stays just past the last character
// that is not white space, so inner spaces survive and an all-white text gives an empty view.
std::string_view trim_end(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t cp = next_utf8(text, pos);
        if (!is_white_space(cp)) end = pos;
    }
    return text.substr(0, end);
}

std::string_view trim_start(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Decoding moves a copy of the position, so `pos` still points at the first character to
        // keep when the loop breaks.
        std::size_t next = pos;
        if (!is_white_space(next_utf8(text, next))) break;
        pos = next;
    }
    return text.substr(pos);
}

bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

std::string_view wire_text(RenderState::Kind kind) {
    switch (kind) {
        case RenderState::Kind::Queued: return "queued";
        case RenderState::Kind::Rendering: return "rendering";
        case RenderState::Kind::Failed: return "failed";
        case RenderState::Kind::Done: return "done";
        case RenderState::Kind::Cancelled: return "cancelled";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "queued";
}

TitleSuffix split_title_suffix(std::string_view title) {
    const TitleSuffix unchanged{std::string(title), 0};
    const std::string_view t = trim_end(title);
    if (t.empty() || t.back() != ')') return unchanged;
    const auto open = t.rfind('(');
    if (open == std::string_view::npos) return unchanged;
    // The last byte is ")", so `open` lies before it and the length cannot underflow: "Song (+2)"
    // has size 9 and open 5, which gives 2 bytes, "+2".
    std::string_view inner = trim_unicode(t.substr(open + 1, t.size() - open - 2));
    if (inner.empty()) return unchanged;

    bool negative = false;
    if (inner.front() == '+') {
        inner.remove_prefix(1);
    } else if (inner.front() == '-') {
        negative = true;
        inner.remove_prefix(1);
    } else if (inner.starts_with(kMinusSign)) {
        negative = true;
        inner.remove_prefix(kMinusSign.size());
    } else {
        // A sign is required, so a plain number as in "Song (2)" stays part of the title.
        return unchanged;
    }
    if (inner.empty()) return unchanged;
    std::int64_t value = 0;
    for (char c : inner) {
        if (c < '0' || c > '9') return unchanged;
        value = value * 10 + (c - '0');
        // Checked after each digit, so a long run of digits returns before `value` can overflow.
        if (value > std::numeric_limits<std::int32_t>::max()) return unchanged;
    }
    // Refuses "(+0)" and "(+7)"; leading zeros pass, so "(+02)" reads as 2.
    if (value < 1 || value > kRenderSemitoneLimit) return unchanged;
    return {std::string(trim_end(t.substr(0, open))), static_cast<std::int32_t>(negative ? -value : value)};
}

std::string rendered_title(std::string_view base, std::int32_t total) {
    std::string out(trim_end(base));
    if (total == 0) return out;
    // Widened first, because the magnitude of the smallest 32-bit value does not fit in 32 bits.
    const auto magnitude = std::llabs(static_cast<long long>(total));
    out += total > 0 ? " (+" : " (" + std::string(kMinusSign);
    out += std::to_string(magnitude) + ")";
    return out;
}

std::string render_file_name(std::string_view title, unsigned copy) {
    const std::string suffix = (copy > 1 ? " (" + std::to_string(copy) + ")" : std::string()) + ".mp3";
    // The suffix is paid for first, so a cut never touches the extension: copy 2 gives " (2).mp3",
    // 8 bytes, and leaves 247 for the stem.
    const std::size_t room = kMaxFileNameBytes - suffix.size();
    const std::string_view text = trim_start(title);
    std::string stem;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = next_utf8(text, pos);
        if (cp == '/' || cp == '\\' || cp == ':' || is_control(cp)) cp = '_';
        std::string encoded;
        append_utf8(encoded, cp);
        // Measures the character after replacement and stops at the first that does not fit, so
        // the stem is never a title with a gap in it.
        if (stem.size() + encoded.size() > room) break;
        stem += encoded;
    }
    if (stem.empty()) stem = std::string(kDefaultTitle);
    return stem + suffix;
}

}  // namespace orvane::domain::media
