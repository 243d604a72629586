// Text fitting on the reference screen: sizes by screen band, the width classes of the wrapper,
// line pairs, balanced splitting and adaptive verse chunks.
#include "domain/broadcast/layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvane::domain::broadcast {
namespace {

using Lines = std::vector<std::string>;

TEST(TypographyMetrics, SizesFollowTheScreenBand) {
    struct Case {
        std::uint32_t w, h;
        bool dual;
        double width, font, secondary;
    };
    const Case cases[] = {
        {1920, 1080, false, 1152 / 0.807, 60, 0},
        {1920, 1080, true, 1024 / 0.807, 46, 34},
        {0, 0, false, 1152 / 0.807, 60, 0},          // 0 is the default screen
        {7680, 4320, false, 1152 / 0.807, 60, 0},    // wide screens keep the cap
        {800, 600, false, 608 / 0.807, 37, 0},       // 48 × 0.78 = 37.44
        {640, 480, false, 512 / 0.807, 28, 0},       // 36 × 0.78 = 28.08
        {320, 240, true, 256 / 0.807, 20, 16},       // 26 × 0.78 = 20.28, 20 × 0.78 = 15.6
        {100, 100, false, 256 / 0.807, 23, 0},       // clamped up to 320 × 240
        {99999, 99999, false, 1152 / 0.807, 60, 0},  // clamped down to 7680 × 4320
    };
    for (const auto& c : cases) {
        auto m = typography_metrics(c.w, c.h, c.dual, Typography{});
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.dual ? " dual" : ""));
        EXPECT_NEAR(m.max_line_width, c.width, 1e-9);
        EXPECT_EQ(m.font_size, c.font);
        EXPECT_EQ(m.secondary_font_size, c.secondary);
    }
    EXPECT_NEAR(typography_metrics(1920, 1080, false, {}).max_line_width, 1427.51, 0.005);
    EXPECT_NEAR(typography_metrics(1920, 1080, true, {}).max_line_width, 1268.90, 0.005);
}

TEST(TypographyMetrics, SizePercentFallsBackAndIsClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> cases[] = {{nan, 60}, {0, 60},    {-0.0, 60}, {-50, 60},   {inf, 60},
                                               {250, 120}, {10, 36},  {150, 90},  {100, 60}};
    for (auto [percent, font] : cases) {
        Typography t;
        t.size_percent = percent;
        EXPECT_EQ(typography_metrics(1920, 1080, false, t).font_size, font) << percent;
    }
}

TEST(FontWidths, OnlyExactNamesAfterTrimmingHaveAFactor) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"Oswald", 0.807},       {"oswald", 0.807},   {" Montserrat ", 1.153}, {"pt-serif", 1.019},
        {"Playfair Display", 1.025}, {"ruslan", 1.252}, {"OSWALD", std::nullopt}, {"Playfair display", std::nullopt},
        {"ruslan display", std::nullopt}, {"Arial", std::nullopt}, {"", std::nullopt},
    };
    for (auto [name, factor] : cases) EXPECT_EQ(font_widths::lookup(name), factor) << name;
    Typography arial;
    arial.font_family = "Arial";
    EXPECT_EQ(typography_metrics(1920, 1080, false, arial).max_line_width, 1152);
}

TEST(WrapIntoLines, BoldHelloWorldMeasuresExactlyItsBudget) {
    // 5.215 font sizes: six letters at 0.52 × 1.05, w at 0.78 × 1.05, three l and the space at 0.28.
    EXPECT_EQ(wrap_into_lines("Hello world", 312.9, 60, true), (Lines{"Hello world"}));
    EXPECT_EQ(wrap_into_lines("Hello world", 312.89, 60, true), (Lines{"Hello", "world"}));
    // Not bold, the same text is narrower.
    EXPECT_EQ(wrap_into_lines("Hello world", 301.3, 60, false), (Lines{"Hello world"}));
}

TEST(WrapIntoLines, WidthClassesDecideWhereLinesBreak) {
    // At font 100, "ab" is 104 wide (two ordinary letters), "Ша" 130 and "ЯЯ" 130 (wide class,
    // capital range), "il" 56 (narrow, never scaled by bold).
    struct Case {
        std::string text;
        double budget;
        bool bold;
        Lines lines;
    };
    const Case cases[] = {
        {"ab ab", 104 + 28 + 104.01, false, {"ab ab"}},
        {"ab ab", 104 + 28 + 103.9, false, {"ab", "ab"}},
        {"Ша Ша", 130 * 2 + 28.01, false, {"Ша Ша"}},
        {"Ша Ша", 130 * 2 + 27.9, false, {"Ша", "Ша"}},
        {"ЯЯ ЯЯ", 130 * 2 + 28.01, false, {"ЯЯ ЯЯ"}},
        {"ЯЯ ЯЯ", 130 * 2 + 27.9, false, {"ЯЯ", "ЯЯ"}},
        {"ЁЁ ЁЁ", 104 * 2 + 28.01, false, {"ЁЁ ЁЁ"}},  // Ё is outside the capital range
        {"il il", 56 * 2 + 28.01, true, {"il il"}},
        {"il il", 56 * 2 + 27.9, true, {"il", "il"}},
        {"", 100, false, {""}},
        {" \n\t ", 100, false, {""}},
        {"a\n\n\nb", 1000, false, {"a", "b"}},
        {"a\r\tb", 1000, false, {"a b"}},
        {std::string(40, 'x'), 100, false, {std::string(40, 'x')}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_into_lines(c.text, c.budget, 100, c.bold), c.lines) << c.text;
}

TEST(LaidOutLines, UppercaseAndFillWidthChangeTheLines) {
    EXPECT_EQ(laid_out_lines("straße\nёж", false, true, false, 1e9, 10), (Lines{"STRASSE", "ЁЖ"}));
    EXPECT_EQ(laid_out_lines("a\n  b ", false, false, true, 1e9, 10), (Lines{"a b"}));
    EXPECT_EQ(laid_out_lines("a\nb", false, false, false, 1e9, 10), (Lines{"a", "b"}));
}

TEST(VerseHeight, AddsLinesGapsAndTheSecondTranslation) {
    Typography t;
    // One line at font 60 with the default line height.
    EXPECT_DOUBLE_EQ(verse_height_at("short", std::nullopt, 0, 0, 1.0, t), 60 * 1.35);
    EXPECT_DOUBLE_EQ(verse_height_at("short", std::nullopt, 0, 0, 0.5, t), 30 * 1.35);
    EXPECT_DOUBLE_EQ(verse_height_at("short", std::nullopt, 0, 0, -1, t), 60 * 1.35);  // a bad scale is 1
    // Dual: 46 and 34 plus the gap between translations.
    EXPECT_DOUBLE_EQ(verse_height_at("a", std::string("b"), 0, 0, 1.0, t), 46 * 1.35 + 34 * 1.35 + 44);
    // Gaps only without fill width; two source lines, 12 pt is 16 px.
    t.fill_width = false;
    t.line_gap_pt = 12;
    EXPECT_DOUBLE_EQ(verse_height_at("a\nb", std::nullopt, 0, 0, 1.0, t), 2 * 60 * 1.35 + 16);
    t.line_gap_pt = 100;  // capped at 48 pt
    t.line_height = 5;    // capped at 1.8
    EXPECT_DOUBLE_EQ(verse_height_at("a\nb", std::nullopt, 0, 0, 1.0, t), 2 * 60 * 1.8 + 64);
}

TEST(SplitLinePairs, PairsNonBlankTrimmedLines) {
    const std::pair<const char*, Lines> cases[] = {
        {"a\nb\nc", {"a\nb", "c"}},
        {"a\n\n b \n", {"a\nb"}},
        {"   ", {""}},
        {"", {""}},
        {"1\n2\n3\n4\n5", {"1\n2", "3\n4", "5"}},
    };
    for (const auto& [text, pairs] : cases) EXPECT_EQ(split_line_pairs(text), pairs) << text;
}

TEST(SplitBalancedParts, PrefersBalanceAndPunctuation) {
    struct Case {
        const char* text;
        std::size_t parts;
        Lines out;
    };
    const Case cases[] = {
        {"one two three four", 2, {"one two", "three four"}},
        {"one, two three four", 2, {"one,", "two three four"}},
        {"one two three", 5, {"one", "two", "three"}},
        {"  one   two  ", 1, {"one two"}},
        {"", 3, {""}},
        {"aaaa bb. cc dd ee ff", 2, {"aaaa bb.", "cc dd ee ff"}},
        {"a b c d e f", 3, {"a b", "c d", "e f"}},
        {"a b c d", 4, {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_balanced_parts(c.text, c.parts), c.out) << c.text << " / " << c.parts;
}

std::string words(std::size_t n, const std::string& word = "слово") {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i ? " " : "") + word;
    return out;
}

TEST(VerseChunks, HeightLimitDependsOnTheScreenHeight) {
    Typography t;
    t.fill_width = false;
    t.line_height = 1.0;
    auto lines = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += "x\n";
        return s;
    };
    // 15 lines × 60 = 900 ≤ 952; 16 × 60 = 960 does not fit at full size but does at 70 %.
    EXPECT_EQ(split_verse_chunks_adaptive(lines(15), std::nullopt, 0, 100, 0, t).size(), 1u);
    EXPECT_EQ(split_verse_chunks_adaptive(lines(16), std::nullopt, 0, 100, 0, t).size(), 2u);
    EXPECT_EQ(split_verse_chunks_adaptive(lines(16), std::nullopt, 0, 70, 0, t).size(), 1u);
    // Below a height of 248 the limit is 120: at 320 × 240 the font is 23 (16.1 at 70 %).
    EXPECT_EQ(split_verse_chunks_adaptive(lines(7), std::nullopt, 320, 70, 240, t).size(), 1u);   // 112.7
    EXPECT_EQ(split_verse_chunks_adaptive(lines(8), std::nullopt, 320, 70, 240, t).size(), 2u);   // 128.8
    EXPECT_EQ(split_verse_chunks_adaptive(lines(8), std::nullopt, 320, 70, 247, t).size(), 2u);
}

TEST(VerseChunks, FewestChunksThatFitAndNoMoreThanWords) {
    Typography t;
    // A word is one line however wide, so a one-word verse is never cut.
    EXPECT_EQ(split_verse_chunks_adaptive(std::string(5000, 'W'), std::nullopt, 320, 70, 240, t).size(), 1u);
    // A short verse is one chunk with the whole trimmed text.
    auto whole = split_verse_chunks_adaptive("  Иисус прослезился.  ", std::string(" Jesus wept. "), 0, 70, 0, t);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0], (VerseChunk{"Иисус прослезился.", std::string("Jesus wept.")}));
    // A blank second translation does not count.
    EXPECT_EQ(split_verse_chunks_adaptive("a", std::string("  "), 0, 70, 0, t)[0].secondary_text, std::nullopt);
    // A long verse is cut, and every chunk fits at the reduced size.
    auto long_verse = words(400);
    auto chunks = split_verse_chunks_adaptive(long_verse, std::nullopt, 800, 70, 600, t);
    ASSERT_GT(chunks.size(), 1u);
    for (const auto& c : chunks) EXPECT_LE(verse_height_at(c.text, std::nullopt, 800, 600, 0.7, t), 472);
    // One chunk fewer would not fit: the first count that does is taken.
    auto fewer = split_balanced_parts(long_verse, chunks.size() - 1);
    bool all_fit = true;
    for (const auto& part : fewer) all_fit = all_fit && verse_height_at(part, std::nullopt, 800, 600, 0.7, t) <= 472;
    EXPECT_FALSE(all_fit);
}

TEST(VerseChunks, ShortSecondTranslationLeavesLaterChunksEmpty) {
    Typography t;
    auto chunks = split_verse_chunks_adaptive(words(300), std::string("Amen."), 320, 70, 240, t);
    ASSERT_GT(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].secondary_text, std::string("Amen."));
    for (std::size_t i = 1; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].secondary_text, std::string()) << i;
}

}  // namespace
}  // namespace orvane::domain::broadcast
