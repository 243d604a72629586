/*
 * Pins down which names and relative paths may be joined to a base folder. File names are held to
 * the strictest rules, while path segments may begin or end with a blank. resolve_within splits on
 * both kinds of slash, drops empty segments and gives nullopt when a segment is refused.
 */
#include "infrastructure/fs/path_safety.hpp"

#include <gtest/gtest.h>

namespace orvane::infra::fs {
namespace {

TEST(IsSafeFileName, RefusesWhatCouldLeaveTheFolderOrConfuseIt) {
    struct Case {
        std::string name;
        bool safe;
    };
    // Three dots are an ordinary name, as just "." and ".." refer to directories. Blanks are
    // refused at the ends, including Unicode ones, but not inside.
    const std::vector<Case> cases = {
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"c:x", false},
        {"tab\there", false},
        {"next\xC2\x85line", false},  // U+0085
        {"del\x7F", false},
        {" lead", false},
        {"trail ", false},
        {"trail\xE2\x80\x83", false},  // U+2003 em space
        {"bad\xFF", false},
        {"inner space.mp3", true},
        {"...", true},
        {".hidden", true},
        {"песня.mp3", true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_safe_file_name(c.name), c.safe) << "name: " << c.name;
}

TEST(SegmentOk, AcceptsBlanksAtTheEndsUnlikeFileNames) {
    EXPECT_TRUE(segment_ok(" a "));
    EXPECT_TRUE(segment_ok("a.b."));
    EXPECT_FALSE(segment_ok("a\x1F"));
    EXPECT_FALSE(segment_ok("\xC2\x9F"));  // U+009F, last C1 control
    EXPECT_TRUE(segment_ok("\xC2\xA0"));   // U+00A0, first code point past them
}

TEST(ResolveWithin, JoinsPlainNamesAndRefusesEscapes) {
    struct Case {
        std::string relative;
        std::optional<std::string> result;
    };
    const std::vector<Case> cases = {
        {"/a//b", "a/b"},
        {"\\\\a\\b\\", "a/b"},
        {"a/./b", std::nullopt},
        {"a/../b", std::nullopt},
        {"..", std::nullopt},
        {"a/c:d", std::nullopt},
        {"a/\x01", std::nullopt},
        {"\\\\\\", ""},
        {"", ""},
        {"x/ y /z", "x/ y /z"},
    };
    for (const auto& c : cases) {
        // With an empty base the result is the joined relative path alone.
        auto got = resolve_within("", c.relative);
        ASSERT_EQ(got.has_value(), c.result.has_value()) << "relative: " << c.relative;
        if (got) EXPECT_EQ(got->string(), *c.result) << "relative: " << c.relative;
    }
    // A leading slash must not make the path absolute: std::filesystem's own operator/ would drop
    // "/base" and give "/x/y".
    EXPECT_EQ(resolve_within("/base", "/x/y")->string(), "/base/x/y");
    EXPECT_EQ(resolve_within("/base", "//")->string(), "/base");
}

}  // namespace
}  // namespace orvane::infra::fs
