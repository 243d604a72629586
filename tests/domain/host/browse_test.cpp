/*
 * Checks the path rules of the folder browser and the repair of broken UTF-8, each as a table of
 * inputs and expected results run through one pure function.
 */
#include "domain/host/browse.hpp"

#include <gtest/gtest.h>

#include "domain/host/text.hpp"

namespace orvane::domain::host {
namespace {

TEST(BrowsePath, OnlyAWholeDotDotSegmentUnderEitherSlashIsForbidden) {
    struct Case {
        const char* path;
        bool forbidden;
    };
    // The path is cut at both slashes and a segment must equal ".." exactly, so "/a/.. /b" passes
    // because its segment ends in a space.
    const Case cases[] = {
        {"/home/../etc", true}, {"..", true},          {"a\\..\\b", true},  {"../x", true},
        {"/x/..", true},        {"/home/.../x", false}, {"/a/.. /b", false}, {"/a/..b", false},
        {"//a//", false},       {"", false},            {"/home/user", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_forbidden_browse_path(c.path), c.forbidden) << c.path;
}

TEST(BrowsePath, ParentDropsTheLastComponent) {
    struct Case {
        const char* path;
        const char* parent;
    };
    // An empty result means there is no parent, for "/" as for a bare name. Repeated and trailing
    // slashes and a "." after the first component are skipped, so "/home/user/." gives "/home".
    const Case cases[] = {
        {"/home/user", "/home"}, {"/home", "/"},  {"/", ""},        {"", ""},          {"music", ""},
        {"a/b", "a"},            {"/home/", "/"}, {"/a//b//", "/a"}, {"a/./b", "a"},   {"./x", "."},
        {"/home/user/.", "/home"}, {"//a", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(path_parent(c.path), c.parent) << c.path;
}

TEST(LossyUtf8, InvalidSequencesBecomeReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string r = "\xEF\xBF\xBD";
    // Literals such as "a\xFF" "b" are split because a hex escape would otherwise swallow the
    // following b as another digit.
    const Case cases[] = {
        {"plain", "plain"},
        {"Музыка", "Музыка"},
        {"a\xFF" "b", "a" + r + "b"},
        {"\xC3", r},                             // cut short at the end
        {"\xE2\x82" "x", r + "x"},               // cut short: one replacement for the prefix
        {"\xC0\xAF", r + r},                     // overlong
        {"\xED\xA0\x80", r + r + r},             // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},     // beyond U+10FFFF
        {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},  // four-byte character kept
    };
    for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace orvane::domain::host
