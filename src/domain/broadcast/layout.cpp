/*
 * Estimates how tall a text would be on screen and splits it until each part fits.
 * typography_metrics turns the screen and style into a line budget and font sizes, laid_out_lines
 * applies the style and wraps, and verse_height_at turns the line counts into pixels.
 * split_verse_chunks_adaptive repeats that estimate for a growing number of parts, which part_ends
 * places at word boundaries. No state is kept between calls, but word lists are views, so the text
 * they were cut from must outlive them.
 */
#include "domain/broadcast/layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "domain/shared/text.hpp"

namespace orvane::domain::broadcast {

namespace {

// Screen bounds: a size outside them is brought to the nearest bound.
constexpr std::uint32_t kDefaultWidth = 1920, kMinWidth = 320, kMaxWidth = 7680;
constexpr std::uint32_t kDefaultHeight = 1080, kMinHeight = 240, kMaxHeight = 4320;
// Room kept free above and below verse text, and the least height a verse may use.
constexpr double kVerseHeightMargin = 128, kMinVerseHeight = 120;
// Fixed space between a verse and its second translation.
constexpr double kTranslationGap = 44;
// How much a break after a sentence or a clause mark is worth, in characters of imbalance.
constexpr long kSentenceBonus = -45, kClauseBonus = -25;

// A style number counts only when finite and above zero; it is then clamped, else the fallback.
double positive_or(double v, double lo, double hi, double fallback) {
    // Zero, negative, infinite and NaN values take the fallback and not the lower bound: a size
    // percent of 0 gives 100, while 10 gives 60.
    if (!std::isfinite(v) || v <= 0) return fallback;
    return std::clamp(v, lo, hi);
}
// Upper bound for a number that needs only the finite and positive test, such as the verse scale.
constexpr double kUnbounded = 1e308;

// Zero is tested before clamping, so 0 gives 1920 while 100 gives 320.
std::uint32_t screen_width(std::uint32_t w) { return w == 0 ? kDefaultWidth : std::clamp(w, kMinWidth, kMaxWidth); }
std::uint32_t screen_height(std::uint32_t h) {
    return h == 0 ? kDefaultHeight : std::clamp(h, kMinHeight, kMaxHeight);
}

// Width of one character as a fraction of the font size.
double char_width(char32_t c, double k) {
    constexpr std::u32string_view narrow = U"iIl1|!.,:;'\"`";
    constexpr std::u32string_view wide = U"шщжюШЩЖЮмМwWmM";
    // k is not applied here, so bold leaves spaces and narrow marks at 0.28. At size 60 that is
    // 16.8 pixels, against 31.2 for a plain "a".
    if (c == U' ' || narrow.find(c) != std::u32string_view::npos) return 0.28;
    if (wide.find(c) != std::u32string_view::npos) return 0.78 * k;
    // Capitals А to Я. The wide ones, such as Ш, were caught above, and Ё lies outside this range
    // and gets the default width.
    if (c >= U'\u0410' && c <= U'\u042F') return 0.65 * k;
    return 0.52 * k;
}

// Adds each character's width × size in text order, so equal texts always measure equal.
double add_measure(double sum, std::string_view text, double font_size, double k) {
    // next_utf8 moves i forward itself, so the loop has no step of its own.
    for (std::size_t i = 0; i < text.size();) sum += char_width(next_utf8(text, i), k) * font_size;
    return sum;
}

// Runs of Unicode white space separate words.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0, start = 0;
    bool in_word = false;
    while (i < text.size()) {
        // Remembers where the character starts, since next_utf8 moves i past it. A word ends at
        // the start of the white space after it.
        std::size_t at = i;
        bool white = is_white_space(next_utf8(text, i));
        if (white && in_word) out.push_back(text.substr(start, at - start));
        if (!white && !in_word) start = at;
        in_word = !white;
    }
    // A word that runs to the end of the text has no white space after it to close it.
    if (in_word) out.push_back(text.substr(start));
    return out;
}

std::string join(const std::vector<std::string_view>& words, std::size_t from, std::size_t to, std::string_view sep) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += sep;
        out += words[i];
    }
    return out;
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) next_utf8(text, i);
    return n;
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Looks only at the end of the word, so a full stop followed by a closing quote earns nothing.
// Marks are compared as strings because the dash takes several bytes in UTF-8. A lower value is
// better, as the bonus is added to a cost.
long break_bonus(std::string_view word) {
    if (word.empty()) return 0;
    for (auto mark : {".", "!", "?"})
        if (ends_with(word, mark)) return kSentenceBonus;
    for (auto mark : {";", ":", ",", "\u2014"})
        if (ends_with(word, mark)) return kClauseBonus;
    return 0;
}

double height_limit(std::uint32_t height) {
    // A 1080 screen leaves 952 pixels. The floor matters only for the lowest screens: 240 would
    // leave 112 and gets 120.
    return std::max(static_cast<double>(screen_height(height)) - kVerseHeightMargin, kMinVerseHeight);
}

std::optional<std::string> counted_secondary(const std::optional<std::string>& secondary) {
    if (!secondary) return std::nullopt;
    auto trimmed = trim_unicode(*secondary);
    // A blank translation counts as absent, so the verse is measured with the larger
    // single-language sizes.
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace

// The views point into the given text. "a\n" gives "a" and an empty line, and an empty text gives
// one empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        auto end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

TypographyMetrics typography_metrics(std::uint32_t width, std::uint32_t height, bool dual,
                                     const Typography& typography) {
    const std::uint32_t w = screen_width(width);
    const std::uint32_t h = screen_height(height);
    const double margin = w < 640 ? 64 : w < 768 ? 128 : 192;
    // Screens lower than 800 shrink the fonts: 720 / 900 = 0.8 turns a size of 60 into 48. The
    // scale stops falling at 0.78.
    const double scale = h < 800 ? std::max(h / 900.0, 0.78) : 1.0;
    struct Band {
        double single, primary, secondary;
    };
    const Band band = w < 640 ? Band{30, 26, 20} : w < 768 ? Band{36, 32, 24} : w < 1024 ? Band{48, 40, 28}
                                                                                       : Band{60, 46, 34};
    // At 1920 wide the caps decide: 1152 pixels for one language and 1024 for two.
    const double usable = std::max(std::min(w - margin, dual ? 1024.0 : 1152.0), 220.0);
    const double primary = std::round(scale * (dual ? band.primary : band.single));
    const double secondary = dual ? std::round(scale * band.secondary) : 0.0;
    const double size = positive_or(typography.size_percent, 60.0, 200.0, 100.0) / 100.0;
    const double factor = font_widths::lookup(typography.font_family).value_or(1.0);
    // Character widths are the same for every family, so a wider font gets a smaller budget
    // instead: 1152 / 1.252 is about 920. An unknown family divides by 1.
    return {usable / factor, primary * size, secondary * size};
}

namespace font_widths {
std::optional<double> lookup(std::string_view name) {
    // Each family is listed under two spellings because the match is exact: "ruslan" is found,
    // "Ruslan" is not.
    static constexpr std::array<std::pair<std::string_view, double>, 10> kTable{{
        {"Oswald", 0.807}, {"oswald", 0.807},
        {"PT Serif", 1.019}, {"pt-serif", 1.019},
        {"Playfair Display", 1.025}, {"playfair", 1.025},
        {"Montserrat", 1.153}, {"montserrat", 1.153},
        {"Ruslan Display", 1.252}, {"ruslan", 1.252},
    }};
    auto trimmed = trim_unicode(name);
    for (const auto& [known, factor] : kTable)
        if (known == trimmed) return factor;
    return std::nullopt;
}
}  // namespace font_widths

std::vector<std::string> wrap_into_lines(std::string_view text, double max_width, double font_size, bool bold) {
    const double k = bold ? 1.05 : 1.0;
    std::vector<std::string> out;
    for (auto piece : split_lines(trim_unicode(text))) {
        auto words = words_of(piece);
        if (words.empty()) continue;
        // The first word is placed without a width test, so a word wider than the budget gets a
        // line of its own.
        std::string line(words[0]);
        double measure = add_measure(0, line, font_size, k);
        for (std::size_t i = 1; i < words.size(); ++i) {
            // Continues the running sum with the space and the next word, which adds the same
            // numbers in the same order as measuring the joined line afresh. At size 10, "aa bb"
            // measures 10.4 + 2.8 + 10.4 = 23.6, so it stays on one line at a budget of 24 and
            // wraps at 23.
            double candidate = add_measure(add_measure(measure, " ", font_size, k), words[i], font_size, k);
            if (candidate <= max_width) {
                line += ' ';
                line += words[i];
                measure = candidate;
            } else {
                out.push_back(std::move(line));
                line = std::string(words[i]);
                measure = add_measure(0, line, font_size, k);
            }
        }
        out.push_back(std::move(line));
    }
    // Blank text still gives one line, so callers can count on a non-empty result.
    if (out.empty()) out.emplace_back();
    return out;
}

std::vector<std::string> laid_out_lines(std::string_view text, bool bold, bool uppercase, bool fill_width,
                                        double max_width, double font_size) {
    // Upper-casing comes before wrapping because capitals can be wider and change where lines
    // break.
    std::string shown = uppercase ? unicode_upper(text) : std::string(text);
    // Joins the non-blank lines with single spaces, so the source breaks no longer limit the
    // wrapping: "ab\n\n cd " becomes "ab cd".
    if (fill_width) {
        std::string flowed;
        for (auto piece : split_lines(shown)) {
            auto trimmed = trim_unicode(piece);
            if (trimmed.empty()) continue;
            if (!flowed.empty()) flowed += ' ';
            flowed += trimmed;
        }
        shown = std::move(flowed);
    }
    return wrap_into_lines(shown, max_width, font_size, bold);
}

// Sums line heights and the gaps between lines for each language. On 1920 by 1080 at scale 1, with
// line height 1.35 and one line in each language, that is 46 × 1.35 + 34 × 1.35 + 44 = 152 pixels.
// A secondary that is present but empty still selects the two-language sizes and counts as one
// line.
double verse_height_at(std::string_view primary, const std::optional<std::string>& secondary, std::uint32_t width,
                       std::uint32_t height, double scale, const Typography& typography) {
    const auto m = typography_metrics(width, height, secondary.has_value(), typography);
    const double s = positive_or(scale, 0.0, kUnbounded, 1.0);
    const double lh = positive_or(typography.line_height, 1.0, 1.8, 1.35);
    // Points become pixels at 4/3, so 12 points are 16 pixels at scale 1. Reflowed text has no
    // source lines to keep apart, so its gap is 0.
    const double gap = typography.fill_width ? 0.0 : positive_or(typography.line_gap_pt, 0.0, 48.0, 0.0) * 4.0 / 3.0 * s;
    const double f = m.font_size * s;
    const auto n = static_cast<double>(std::max<std::size_t>(
        laid_out_lines(primary, typography.bold, typography.uppercase, typography.fill_width, m.max_line_width, f)
            .size(),
        1));
    double total = n * f * lh + (n - 1) * gap;
    if (secondary) {
        const double sf = m.secondary_font_size > 0 ? m.secondary_font_size * s : 0.74 * f;
        const auto k = static_cast<double>(std::max<std::size_t>(
            laid_out_lines(*secondary, false, typography.uppercase, typography.fill_width, m.max_line_width, sf)
                .size(),
            1));
        // The line gap shrinks with the smaller font: 16 pixels become about 11.8 at sizes 46 and
        // 34. The translation gap is not scaled.
        const double ratio = f > 0 ? sf / f : 1.0;
        total += k * sf * lh + (k - 1) * gap * ratio + kTranslationGap;
    }
    return total;
}

std::vector<std::string> split_line_pairs(std::string_view text) {
    std::vector<std::string_view> lines;
    for (auto line : split_lines(text)) {
        auto trimmed = trim_unicode(line);
        if (!trimmed.empty()) lines.push_back(trimmed);
    }
    std::vector<std::string> out;
    // Also covers text without any non-blank line, which gives one empty string; the loop below
    // would give none.
    if (lines.size() <= 2) {
        out.push_back(join(lines, 0, lines.size(), "\n"));
        return out;
    }
    // Five lines give groups of two, two and one.
    for (std::size_t i = 0; i < lines.size(); i += 2) out.push_back(join(lines, i, std::min(i + 2, lines.size()), "\n"));
    return out;
}

namespace {

// A text split into words once, with running character counts and break bonuses, so that
// chunking can try every number of parts without reading the text again.
struct Words {
    // Declared first because the constructor sizes the other vectors from it, and members are
    // initialised in declaration order.
    std::vector<std::string_view> words;
    std::vector<std::size_t> length;        // characters of each word
    std::vector<std::size_t> chars_before;  // characters of words 0..i-1
    std::vector<long> bonus;                // of a break right after each word

    explicit Words(std::string_view text)
        : words(words_of(text)), length(words.size()), chars_before(words.size() + 1), bonus(words.size()) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            length[i] = char_count(words[i]);
            chars_before[i + 1] = chars_before[i] + length[i];
            bonus[i] = break_bonus(words[i]);
        }
    }
    std::string part(std::size_t from, std::size_t to) const { return join(words, from, to, " "); }
};

// Where each part ends (exclusive word index), the last one at the word count. Only called with
// more words than parts and at least two parts.
std::vector<std::size_t> balanced_ends(const Words& w, std::size_t parts) {
    const std::size_t n = w.words.size();
    std::vector<std::size_t> ends;
    std::size_t start = 0;
    for (std::size_t k = 0; k + 1 < parts; ++k) {
        const std::size_t remaining = parts - k;
        const std::size_t last = n - remaining + 1;  // every later part keeps at least one word
        std::size_t end = start + std::max<std::size_t>((n - start) / remaining, 1);
        if (start < last) {
            // Characters left plus the single spaces that join them.
            const std::size_t rest = w.chars_before[n] - w.chars_before[start] + (n - start - 1);
            const long target = std::lround(static_cast<double>(rest) / static_cast<double>(remaining));
            long running = 0;
            std::optional<long> best;
            for (std::size_t j = start; j < last; ++j) {
                running += static_cast<long>(w.length[j]) + (j > start ? 1 : 0);
                // The running length only grows and no bonus beats the sentence mark's, so once
                // even that cannot win, no later word can.
                if (best && running - target + kSentenceBonus >= *best) break;
                // A sentence mark may miss the target by up to 44 characters more than a plain
                // break and still win; a clause mark by up to 24.
                const long cost = std::labs(running - target) + w.bonus[j];
                // The strict comparison keeps the earlier break when costs are equal.
                if (!best || cost < *best) {
                    best = cost;
                    end = j + 1;
                }
            }
        }
        end = std::min(std::max(end, start + 1), last);
        ends.push_back(end);
        start = end;
    }
    ends.push_back(n);
    return ends;
}

// The ends of the parts as split_balanced_parts makes them: the whole text when it is empty or
// one part is asked, a word per part when there are no more words than parts.
std::vector<std::size_t> part_ends(const Words& w, std::size_t parts) {
    const std::size_t n = w.words.size();
    // An empty text gives the single end 0, which callers turn into one empty part.
    if (n == 0 || parts < 2) return {n};
    if (n > parts) return balanced_ends(w, parts);
    std::vector<std::size_t> ends;
    // Three words asked for in five parts give ends 1, 2 and 3, so the result can be shorter than
    // parts.
    for (std::size_t i = 1; i <= n; ++i) ends.push_back(i);
    return ends;
}

}  // namespace

std::vector<std::string> split_balanced_parts(std::string_view text, std::size_t parts) {
    const Words w(text);
    std::vector<std::string> out;
    std::size_t start = 0;
    for (auto end : part_ends(w, parts)) {
        out.push_back(w.part(start, end));
        start = end;
    }
    return out;
}

std::vector<VerseChunk> split_verse_chunks_adaptive(std::string_view text, const std::optional<std::string>& secondary,
                                                    std::uint32_t width, double min_font_percent,
                                                    std::uint32_t height, const Typography& typography) {
    const std::string primary(trim_unicode(text));
    const auto second = counted_secondary(secondary);
    const double reduced = normalize_min_font_percent(min_font_percent) / 100.0;
    const double limit = height_limit(height);
    const std::vector<VerseChunk> whole{{primary, second}};
    // The verse stays whole if it fits at full size or at the reduced one. The result does not say
    // which.
    if (verse_height_at(primary, second, width, height, 1.0, typography) <= limit) return whole;
    if (verse_height_at(primary, second, width, height, reduced, typography) <= limit) return whole;
    // Both word lists view the local strings above, which live until the function returns.
    const Words first_words(primary);
    const Words second_words(second ? std::string_view(*second) : std::string_view());
    // Counting upwards and returning at the first fit gives the fewest chunks this splitter can
    // find. With fewer than two words the loop does not run.
    for (std::size_t parts = 2; parts <= first_words.words.size(); ++parts) {
        // Part texts are made one chunk at a time, so a count that fails costs only the chunks
        // up to its first that does not fit.
        const auto firsts = part_ends(first_words, parts);
        std::vector<std::size_t> seconds;
        if (second) seconds = part_ends(second_words, parts);
        std::vector<VerseChunk> chunks;
        bool fits = true;
        for (std::size_t i = 0; i < firsts.size() && fits; ++i) {
            VerseChunk chunk{first_words.part(i ? firsts[i - 1] : 0, firsts[i]), std::nullopt};
            // The translation may have fewer words than parts: two words in three parts leave the
            // third chunk an empty string. It stays present, so every chunk is measured with the
            // two-language sizes. It never has more parts than the primary, so none of its text is
            // lost.
            if (second)
                chunk.secondary_text = i < seconds.size() ? second_words.part(i ? seconds[i - 1] : 0, seconds[i])
                                                          : std::string();
            fits = !trim_unicode(chunk.text).empty() &&
                   verse_height_at(chunk.text, chunk.secondary_text, width, height, reduced, typography) <= limit;
            // Moved only after measuring, since the test above still reads the chunk.
            chunks.push_back(std::move(chunk));
        }
        if (fits) return chunks;
    }
    // Reached when even one word per chunk is too tall.
    return whole;
}

}  // namespace orvane::domain::broadcast
