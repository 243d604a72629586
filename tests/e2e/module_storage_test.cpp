// A module upload whose write fails on the disk (a file-size limit on the server process, as a
// full disk would): the storage failure's answer, and nothing left in the module folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "support/form_body.hpp"
#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/zip_builder.hpp"

namespace orvane::test {
namespace {

TEST(ModuleStorage, FailedWriteAnswersAndLeavesNothing) {
    constexpr std::uint64_t kLimit = 8u << 20;
    ServerProcess server;
    server.limit_file_size(kLimit);
    ASSERT_TRUE(server.start()) << server.output();
    // Zeros behind the header deflate to almost nothing, so only the extracted module is large.
    std::string module = std::string("SQLite format 3") + '\0' + std::string(kLimit + (1u << 20), '\0');
    auto archive = ZipBuilder().add("KJV.SQLite3", module).build();
    auto reply = request(server.port(), {"POST", "/api/v1/bible/modules/upload", {{"Content-Type", kFormContentType}},
                                         form_body({file_part("KJV.zip", archive)})});
    EXPECT_EQ(reply.status, 500u) << reply.body;
    auto body = nlohmann::json::parse(reply.body, nullptr, false);
    EXPECT_EQ(body.value("error", ""), "internal_error") << reply.body;
    EXPECT_TRUE(body.value("message", "").starts_with("Не удалось записать модуль: ")) << reply.body;
    auto folder = server.data_dir() / "bible_modules";
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(folder, ec)) << ec.message();
    EXPECT_TRUE(server.running());
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait_exit(), 0);
}

}  // namespace
}  // namespace orvane::test
