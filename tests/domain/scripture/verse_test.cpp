/*
 * Checks how raw verse text becomes plain text and how two translations are paired.
 * clean_verse_text drops tags, skips the content of S, f and h elements, decodes five entities and
 * collapses whitespace. merge_dual goes through the primary verses and looks up the secondary text
 * by verse number, so the primary list sets both length and order. The builtin functions supply
 * fixed demo content.
 */
#include "domain/scripture/verse.hpp"

#include <gtest/gtest.h>

#include "domain/scripture/builtin.hpp"

namespace orvane::domain::scripture {
namespace {

TEST(CleanVerseText, DropsMarkupDecodesFiveEntitiesAndCollapsesSpace) {
    struct Case {
        const char* label;
        const char* in;
        const char* out;
    };
    // The order of steps matters. Tags go before entities are decoded, so a decoded "less than"
    // sign stays as text; "amp" is decoded before "lt", so a doubly escaped sign is fully
    // resolved; spaces collapse last, so two decoded no-break spaces leave one. In the overlapping
    // row f closes before h, so z is still inside h and is dropped. A tag or skipped element that
    // is left open takes everything up to the end.
    const Case cases[] = {
        {"strong's number", "In the <S>7225</S>beginning", "In the beginning"},
        {"footnote", "word<f>[1] note</f> next", "word next"},
        {"heading", "<h>Title</h>Text", "Text"},
        {"formatting keeps content", "<i>holy</i> <J>word</J>", "holy word"},
        {"upper-case skipped element", "a<S>1</s>b<F>n</F>c<H>t</h>d", "abcd"},
        {"nested skipping", "a<f>note <S>12</S> more</f>b", "ab"},
        {"heading inside footnote closes by its own tag", "a<f>x<h>y</f>z</h>b", "ab"},
        {"lone closing tag", "a</S> b", "a b"},
        {"self-closing tag", "x <br/> y", "x y"},
        {"unclosed tag swallows the rest", "text <never closed", "text"},
        {"unclosed skipped element", "<S>123", ""},
        {"tag with attributes", "<font color=\"red\">Свет</font>", "Свет"},
        {"two nbsp leave one space", "a&nbsp;&nbsp;b", "a b"},
        {"quotes", "&quot;word&quot;", "\"word\""},
        {"amp before lt", "&amp;lt;", "<"},
        {"gt", "1 &gt; 0", "1 > 0"},
        {"entity case matters", "&NBSP;x", "&NBSP;x"},
        {"other entities stay", "&apos;&#160;", "&apos;&#160;"},
        {"decoded lt is not a tag", "&lt;S&gt;1", "<S>1"},
        {"no-break space and tabs collapse", "  a\xC2\xA0\xC2\xA0" "b\t\n c  ", "a b c"},
        {"only markup and space", " <S>1</S> <br/> ", ""},
        {"cyrillic kept", "В начале  сотворил Бог", "В начале сотворил Бог"},
        {"two-character tail", "a<S", "a"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(clean_verse_text(c.in), c.out);
    }
}

// Builds John 3 from one verse number to another, both included, with texts such as "p1", so that
// a result shows which list and verse it came from.
std::vector<Verse> chapter(std::uint32_t from, std::uint32_t to, const std::string& prefix) {
    std::vector<Verse> out;
    for (auto v = from; v <= to; ++v) out.push_back({"JHN", prefix + std::to_string(v), 3, v});
    return out;
}

TEST(MergeDual, PairsByVerseNumberInThePrimaryOrder) {
    auto merged = merge_dual(chapter(1, 20, "p"), chapter(1, 18, "s"), "WEB");
    ASSERT_EQ(merged.size(), 20u);
    EXPECT_EQ(merged[0], (DualVerse{"JHN", "p1", "s1", 3, 1}));
    EXPECT_EQ(merged[17].secondary_text, "s18");
    // Verse 18 is the last in the secondary list. Verses 19 and 20 stay in the result with an
    // empty secondary text.
    EXPECT_EQ(merged[18].secondary_text, "");
    EXPECT_EQ(merged[19].secondary_text, "");

    // Extra secondary verses are dropped; a repeated number takes the later text.
    auto secondary = chapter(1, 3, "s");
    // This is a second entry for verse 2. The primary holds only verse 2, so secondary verses 1
    // and 3 find no partner.
    secondary.push_back({"JHN", "later", 3, 2});
    auto few = merge_dual(chapter(2, 2, "p"), secondary, "WEB");
    ASSERT_EQ(few.size(), 1u);
    EXPECT_EQ(few[0].secondary_text, "later");
}

TEST(MergeDual, KjvWithoutVerse16GetsTheEnglishDemoText) {
    auto primary = chapter(15, 17, "p");
    auto kjv = merge_dual(primary, {}, "KJV");
    // The primary starts at verse 15, so index 1 is verse 16. The demo text fills that gap only,
    // and verse 15 stays empty.
    EXPECT_EQ(kjv[1].secondary_text, "For God so loved the world...");
    EXPECT_EQ(kjv[0].secondary_text, "");
    // The translation code must match exactly, case included.
    EXPECT_EQ(merge_dual(primary, {}, "kjv")[1].secondary_text, "");
    // A verse 16 of the secondary's own wins over the demo text.
    EXPECT_EQ(merge_dual(primary, chapter(16, 16, "own "), "KJV")[1].secondary_text, "own 16");
    // Without a primary verse 16 there is nothing to attach it to.
    EXPECT_EQ(merge_dual(chapter(1, 2, "p"), {}, "KJV").size(), 2u);
}

TEST(BuiltinContent, DemoVersesOnlyForExactlyJohnThree) {
    EXPECT_EQ(fallback_verses("JHN", 3).size(), 1u);
    EXPECT_EQ(fallback_verses("JHN", 3)[0].verse, 16u);
    EXPECT_TRUE(fallback_verses("jhn", 3).empty());
    EXPECT_TRUE(fallback_verses("JHN", 1).empty());
    // Unlike fallback_verses, this one does not check its arguments: it copies the given book and
    // chapter into the result, and the verse number stays 16.
    auto dual = fallback_dual_verses("xyz", 7);
    ASSERT_EQ(dual.size(), 1u);
    EXPECT_EQ(dual[0], (DualVerse{"xyz", "Ибо так возлюбил Бог мир...", "For God so loved the world...", 7, 16}));
    auto books = fallback_books();
    ASSERT_EQ(books.size(), 3u);
    EXPECT_EQ(books[2], (Book{"JHN", "Евангелие от Иоанна", "Ин", 21, true}));
}

}  // namespace
}  // namespace orvane::domain::scripture
