/*
 * Checks the directory listing that lets a user walk the host's folders. Each test builds a
 * scratch tree, lists a path through the fixture's helper and compares names, full paths and the
 * parent. A blank path gives a fixed set of starting points, and the root's parent is the empty
 * string, which leads back to them.
 */
#include "infrastructure/host/system_directory_browser.hpp"

#include <gtest/gtest.h>

#include "support/scratch_dir.hpp"

namespace orvane::infra::host {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Flattens a listing to name and path pairs, so that one comparison covers content and order.
Entries entries_of(const domain::host::DirectoryListing& listing) {
    Entries out;
    for (const auto& e : listing.entries) out.emplace_back(e.name, e.path);
    return out;
}

class SystemDirectoryBrowserTest : public ::testing::Test {
protected:
    // Failure to list is a test failure here, since even a missing directory is expected to give a
    // listing.
    domain::host::DirectoryListing list(const std::string& path) {
        auto listing = browser.list(path);
        EXPECT_TRUE(listing);
        return *listing;
    }
    SystemDirectoryBrowser browser;
    orvane::testing::ScratchDir dir;
};

TEST_F(SystemDirectoryBrowserTest, ListsVisibleSubDirectoriesSortedByNameIgnoringCase) {
    for (const char* d : {"Zeta", "Music", "apps", ".config", "Яблоко", "архив", "Éclair", "eagle"})
        fs::create_directory(dir.path() / d);
    // Neither a plain file nor a hidden folder may appear in the result.
    dir.write("notes.txt", "x");
    // A link to a directory is listed under its own name and path, not its target's. The dangling
    // link and the link to a file are left out.
    fs::create_directory_symlink(dir.path() / "apps", dir.path() / "linked");
    fs::create_directory_symlink(dir.path() / "gone", dir.path() / "broken");
    fs::create_symlink(dir.path() / "notes.txt", dir.path() / "file-link");

    const std::string root = dir.path().string();
    auto listing = list(root);
    EXPECT_EQ(listing.path, root);
    EXPECT_EQ(listing.parent, dir.path().parent_path().string());
    // Lower-cased "é" sorts after every ASCII letter; Cyrillic "а" before "я" though "Я" is
    // bytewise smaller than "а".
    const Entries want = {
        {"apps", root + "/apps"},     {"eagle", root + "/eagle"},   {"linked", root + "/linked"},
        {"Music", root + "/Music"},   {"Zeta", root + "/Zeta"},     {"Éclair", root + "/Éclair"},
        {"архив", root + "/архив"},   {"Яблоко", root + "/Яблоко"},
    };
    EXPECT_EQ(entries_of(listing), want);
}

TEST_F(SystemDirectoryBrowserTest, PathsAreUsedAsReceived) {
    fs::create_directory(dir.path() / "sub");
    const std::string root = dir.path().string();
    struct Case {
        const char* name;
        std::string path;
        Entries entries;
        std::string parent;
    };
    // The path is echoed unchanged, and what cannot be listed gives no entries but still has a
    // parent to go back to. With the trailing slash the parent is that of root, whereas
    // parent_path() on such a path would give root itself. The leading blank makes the path
    // relative, so it names nothing.
    const std::vector<Case> cases = {
        {"trailing slash adds none", root + "/", {{"sub", root + "/sub"}}, dir.path().parent_path().string()},
        {"missing directory", root + "/nonexistent", {}, root},
        {"a file", dir.write("plain", "x").string(), {}, root},
        {"leading blank not trimmed", " " + root, {}, " " + dir.path().parent_path().string()},
    };
    for (const auto& c : cases) {
        auto listing = list(c.path);
        EXPECT_EQ(listing.path, c.path) << c.name;
        EXPECT_EQ(entries_of(listing), c.entries) << c.name;
        EXPECT_EQ(listing.parent, c.parent) << c.name;
    }
}

TEST_F(SystemDirectoryBrowserTest, ABlankPathGivesTheExistingStartingPointsInFixedOrder) {
    // Built from what exists on the machine running the test, as not every system has all four.
    Entries want;
    for (const char* p : {"/", "/home", "/media", "/mnt"})
        if (fs::is_directory(p)) want.emplace_back(p, p);
    for (const char* blank : {"", "  ", "\t\n"}) {
        auto listing = list(blank);
        EXPECT_EQ(listing.path, "");
        EXPECT_EQ(entries_of(listing), want);
        // No parent at all, unlike the root, whose parent is present but empty.
        EXPECT_FALSE(listing.parent.has_value());
    }
}

TEST_F(SystemDirectoryBrowserTest, TheRootHasAnEmptyParent) {
    auto listing = list("/");
    EXPECT_EQ(listing.parent, "");
    ASSERT_FALSE(listing.entries.empty());
    // The root already ends in a slash, so a child must be "/name" and not "//name".
    EXPECT_EQ(listing.entries.front().path, "/" + listing.entries.front().name);
}

}  // namespace
}  // namespace orvane::infra::host
