#include "application/host/host_service.hpp"

#include <gtest/gtest.h>

namespace orvane::app::host {
namespace {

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

}  // namespace
}  // namespace orvane::app::host
