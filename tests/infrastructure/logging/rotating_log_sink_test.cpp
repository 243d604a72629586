/*
 * Sends records through a real spdlog logger into RotatingLogSink and reads the files back, to
 * show that each formatted record lands whole in one file and that the pattern's colour markers
 * leave nothing there.
 */
#include "infrastructure/logging/rotating_log_sink.hpp"

#include <gtest/gtest.h>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>

#include "test_files.hpp"

namespace orvane::infra::logging {
namespace {

using namespace std::chrono;

TEST(RotatingLogSinkTest, WritesWholeUncolouredRecords) {
    test::TempDir tmp;
    auto path = tmp.path() / "server.log";
    RotatingLogHooks hooks{[] { return sys_days{2025y / March / 9} + 14h + 5min; }, {}};
    // The first two records take 36 bytes; the third would pass 40 and starts the next file whole.
    auto log = RotatingLog::with_limits(path, 40, 5, 1000, hooks);
    ASSERT_TRUE(log);
    auto sink = std::make_shared<RotatingLogSink>(std::move(log));
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%^%l%$ %n: %v"));
    spdlog::logger logger("t", sink);

    // With their newlines the records take 17, 19 and 17 bytes: 17 + 19 = 36 fits, 36 + 17 = 53
    // does not.
    logger.info("record 1");
    logger.warn("record2");
    logger.info("record 3");

    EXPECT_EQ(test::read_file(tmp.path() / "server.log.2025-03-09_1405"), "info t: record 1\nwarning t: record2\n");
    EXPECT_EQ(test::read_file(path), "info t: record 3\n");
}

}  // namespace
}  // namespace orvane::infra::logging
