/*
 * Checks how a transposed copy of a track is titled, how its file is named and how its progress is
 * spelled. A source title is split into a base and the shift its suffix records, the new shift is
 * added, and rendered_title writes the sum back as a single suffix. render_file_name turns a title
 * and a copy number into a file name that fits in 255 bytes.
 */
#include "domain/media/render.hpp"

#include <gtest/gtest.h>

namespace orvane::domain::media {
namespace {

// U+2212 in UTF-8. Negative shifts are written with this sign, while an ASCII hyphen is also
// understood when a title is read.
const std::string kMinus = "\xE2\x88\x92";

TEST(RenderTitles, FollowTheSuffixOfTheSourceTitle) {
    struct Case {
        std::string source;
        std::int32_t semitones;
        std::int32_t existing;
        std::string title;
    };
    // A suffix counts only with a sign and a number that is accepted as a shift. "(+12)" can be
    // written, as 6 + 6 shows, but is not read back, so another +1 gives "(+12) (+1)"; "(+0)" and
    // "(2)" also stay in the base.
    const Case cases[] = {
        {"Amazing Grace", 2, 0, "Amazing Grace (+2)"},
        {"Amazing Grace (+2)", 3, 2, "Amazing Grace (+5)"},
        {"Amazing Grace (-2)", 2, -2, "Amazing Grace"},
        {"Amazing Grace (+6)", 6, 6, "Amazing Grace (+12)"},
        {"Amazing Grace (+12)", 1, 0, "Amazing Grace (+12) (+1)"},
        {"Hymn (live)", 1, 0, "Hymn (live) (+1)"},
        {"Hymn ( +2 )", 1, 2, "Hymn (+3)"},
        {"Hymn (+0)", 1, 0, "Hymn (+0) (+1)"},
        {"Hymn (" + kMinus + "3)", -2, -3, "Hymn (" + kMinus + "5)"},
        {"Hymn (+2)\u00a0 ", -4, 2, "Hymn (" + kMinus + "2)"},
        {"Hymn (+99999999999)", 1, 0, "Hymn (+99999999999) (+1)"},
        {"Hymn (+)", 1, 0, "Hymn (+) (+1)"},
        {"Hymn (2)", 1, 0, "Hymn (2) (+1)"},
        {"(+3)", -3, 3, ""},
    };
    for (const auto& c : cases) {
        const auto split = split_title_suffix(c.source);
        EXPECT_EQ(split.semitones, c.existing) << c.source;
        // The shifts add up: 3 on top of an existing 2 gives "(+5)", and a sum of 0 leaves no
        // suffix.
        EXPECT_EQ(rendered_title(split.base, c.semitones + split.semitones), c.title) << c.source;
    }
}

TEST(RenderTitles, AnUnsuffixedTitleComesBackUntrimmed) {
    const auto split = split_title_suffix("  Hymn  ");
    EXPECT_EQ(split.base, "  Hymn  ");
    EXPECT_EQ(split.semitones, 0);
    EXPECT_EQ(rendered_title("Hymn  ", 0), "Hymn");
}

TEST(RenderFileNames, AreOneSafeNameThatFits) {
    struct Case {
        std::string title;
        unsigned copy;
        std::string name;
    };
    // Blanks are trimmed before control characters become underscores, or " \t Hymn" would keep an
    // underscore. Copy 1 adds no number; from 2 on it goes before the extension.
    const Case cases[] = {
        {"Hymn (+2)", 1, "Hymn (+2).mp3"},
        {"AC/DC Hymn", 1, "AC_DC Hymn.mp3"},
        {"a\\b:c\td\x7f", 1, "a_b_c_d_.mp3"},
        {" \t Hymn", 1, "Hymn.mp3"},
        {"   ", 1, "track.mp3"},
        {"", 1, "track.mp3"},
        {"..", 1, "...mp3"},
        {"Hymn (+2)", 2, "Hymn (+2) (2).mp3"},
        {"Hymn", 13, "Hymn (13).mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(render_file_name(c.title, c.copy), c.name) << c.title;
}

TEST(RenderFileNames, ALongTitleIsCutAtACharacterBoundary) {
    std::string title;
    for (int i = 0; i < 200; ++i) title += "\xD0\xAF";  // "Я", two bytes each
    const auto name = render_file_name(title);
    EXPECT_EQ(name.size(), 254u);  // 125 letters, then ".mp3": a 126th would pass 255 bytes
    EXPECT_TRUE(name.ends_with(".mp3"));
    // The argument is a set of bytes, so this shows only that no foreign byte got in; the even
    // length rules out a half letter.
    EXPECT_EQ(name.substr(0, 250).find_first_not_of("\xD0\xAF"), std::string::npos);
    // The number is paid for by the title: " (2).mp3" takes 8 bytes and leaves 247, room for at
    // most 123 whole letters.
    const auto copy = render_file_name(title, 2);
    EXPECT_LE(copy.size(), 255u);
    EXPECT_TRUE(copy.ends_with("\xD0\xAF (2).mp3"));
}

TEST(RenderStates, HaveTheirWireTexts) {
    EXPECT_EQ(wire_text(RenderState::Kind::Queued), "queued");
    EXPECT_EQ(wire_text(RenderState::Kind::Rendering), "rendering");
    EXPECT_EQ(wire_text(RenderState::Kind::Failed), "failed");
    EXPECT_EQ(wire_text(RenderState::Kind::Done), "done");
    EXPECT_EQ(wire_text(RenderState::Kind::Cancelled), "cancelled");
}

}  // namespace
}  // namespace orvane::domain::media
