#pragma once
// Decides how much text goes onto one slide by estimating its size on the reference screen.
// Nothing is rendered and no font file is read: a character's width is a fixed fraction of the
// font size by width class, and a font family only scales the line budget. Every function is
// pure, never fails and clamps the style numbers it reads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/broadcast/typography.hpp"

namespace orvane::domain::broadcast {

struct TypographyMetrics {
    double max_line_width = 0;       // the wrapper's budget: usable pixels / the font's width factor
    double font_size = 0;            // primary size, size factor applied
    double secondary_font_size = 0;  // second translation's size; 0 in single-language layout
};

// One verse slide's worth of text.
struct VerseChunk {
    std::string text;
    std::optional<std::string> secondary_text;  // absent without a second translation; may be empty
    bool operator==(const VerseChunk&) const = default;
};

// Width and height 0 mean the default screen of 1920 × 1080.
TypographyMetrics typography_metrics(std::uint32_t width, std::uint32_t height, bool dual,
                                     const Typography& typography);

namespace font_widths {
// The width factor of a known family (trimmed, matched exactly); none for any other name.
std::optional<double> lookup(std::string_view name);
}  // namespace font_widths

// Greedy wrapping of each source line; blank lines vanish and a word is never broken. Never
// empty: no words give one empty line.
std::vector<std::string> wrap_into_lines(std::string_view text, double max_width, double font_size, bool bold);
// The lines a screen would show: upper-cased and reflowed over the width when the style says so.
std::vector<std::string> laid_out_lines(std::string_view text, bool bold, bool uppercase, bool fill_width,
                                        double max_width, double font_size);
// Estimated height in pixels of a verse and its optional second translation at a font scale.
double verse_height_at(std::string_view primary, const std::optional<std::string>& secondary, std::uint32_t width,
                       std::uint32_t height, double scale, const Typography& typography);
// Non-blank trimmed lines, two per slide text; never empty.
std::vector<std::string> split_line_pairs(std::string_view text);
// Splits at word boundaries into at most `parts` parts of similar length, preferring breaks
// after sentence and clause marks; never empty.
std::vector<std::string> split_balanced_parts(std::string_view text, std::size_t parts);
// The fewest chunks whose every slide fits the screen at the minimum font percent; the whole
// verse when it fits or when no split does.
std::vector<VerseChunk> split_verse_chunks_adaptive(std::string_view text, const std::optional<std::string>& secondary,
                                                    std::uint32_t width, double min_font_percent,
                                                    std::uint32_t height, const Typography& typography);

// The text between line breaks, empty lines included.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace orvane::domain::broadcast
