/*
 * Checks the two rules a host service applies before it acts: a path that climbs upwards never
 * reaches the directory browser, and only an admin may change a stored directory. Each test builds
 * its own service over a recording browser. Settings are compared as a whole, so a half-applied
 * change is noticed too.
 */
#include "application/host/host_service.hpp"

#include <gtest/gtest.h>

namespace orvane::app::host {
namespace {

using domain::access::UserRole;
using domain::host::HostSettings;
using domain::host::SettingsPatch;

// Notes each path it is asked for and echoes it in the listing, so a test sees both whether it was
// called and with exactly what.
struct RecordingBrowser : DirectoryBrowser {
    std::vector<std::string> asked;
    Expected<domain::host::DirectoryListing, HostError> list(const std::string& path) override {
        asked.push_back(path);
        return domain::host::DirectoryListing{path, {{"x", path + "/x"}}, "/"};
    }
};

TEST(HostServiceBrowse, ClimbingPathsAreRefusedBeforeTheBrowserIsAsked) {
    auto browser = std::make_shared<RecordingBrowser>();
    HostService service(browser);

    auto refused = service.browse("/home/../etc");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), HostError::ForbiddenPath);
    EXPECT_TRUE(browser->asked.empty());

    auto listed = service.browse(" /home");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->path, " /home");  // handed over unchanged, blanks included
    EXPECT_EQ(browser->asked, std::vector<std::string>{" /home"});
}

// Filled by position: the first two members are the audio and recordings directories, which need
// an admin. Each service starts from it anew.
const HostSettings kStored{"/srv/audio", "/srv/takes", "dark", "1920x1080", "", "two-lines"};

TEST(HostServiceApply, OnlyAnAdminChangesADirectoryAndARefusalChangesNothing) {
    struct Case {
        const char* name;
        UserRole role;
        SettingsPatch patch;
        bool refused;
    };
    // What counts is whether a directory would differ, not whether the patch names one: an
    // operator may send both stored values back. The comparison is exact, so "/srv/takes " with
    // its blank counts as another directory.
    const std::vector<Case> cases = {
        {"operator, no directory", UserRole::Operator, {.default_theme = "light"}, false},
        {"operator sends the stored directories back", UserRole::Operator,
         {"/srv/audio", "/srv/takes", "light"}, false},
        {"operator, other audio folder", UserRole::Operator, {.audio_directory = "/mnt/usb", .default_theme = "light"},
         true},
        {"operator, recordings padded with a blank", UserRole::Operator,
         {.recordings_directory = "/srv/takes ", .default_theme = "light"}, true},
        {"display, other recordings folder", UserRole::Display, {.recordings_directory = "/x"}, true},
        {"admin, both folders", UserRole::Admin, {"/mnt/a", "/mnt/r", "light"}, false},
    };
    for (const auto& c : cases) {
        HostService service(std::make_shared<RecordingBrowser>(), kStored);
        auto result = service.apply(c.patch, c.role);
        if (c.refused) {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), HostError::AdminRequired) << c.name;
            // The patch is refused as a whole: the theme sent along with the directory stays
            // "dark" too.
            EXPECT_EQ(service.settings(), kStored) << c.name;
        } else {
            ASSERT_TRUE(result) << c.name;
            HostSettings want = kStored;
            want.apply(c.patch);
            EXPECT_EQ(*result, want) << c.name;
            EXPECT_EQ(service.settings(), want) << c.name;
        }
    }
}

// Takes no role and merges nothing, unlike apply().
TEST(HostServiceApply, ResetReplacesTheWholeSettings) {
    HostService service(std::make_shared<RecordingBrowser>(), kStored);
    HostSettings fresh{"/d/audio", "/d/recordings", "dark", "1920x1080", "", "two-lines"};
    service.reset(fresh);
    EXPECT_EQ(service.settings(), fresh);
}

}  // namespace
}  // namespace orvane::app::host
