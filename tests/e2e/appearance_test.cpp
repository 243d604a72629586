// The background library survives the server being killed in the middle of a run of uploads.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "infrastructure/storage/json_file.hpp"
#include "support/e2e_calls.hpp"
#include "support/form_body.hpp"
#include "support/http_client.hpp"

namespace orvane::test {
namespace {

// A thread uploads pictures while the main thread kills the server. The index on disk must then
// parse, its entries must have complete files, and each upload answered with 201 must be listed.
TEST(AppearanceKill, AKillDuringUploadsLeavesAReadableIndexWhoseEntriesHaveTheirFiles) {
    TempDir data;
    const std::string prefix = "/api/v1/assets/backgrounds/file/";
    // Starts with the bytes that open a JPEG file. The 256 KiB behind them give the kill time to
    // land inside an upload.
    const std::string picture = "\xFF\xD8\xFF" + std::string(256 * 1024, 'p');
    std::vector<std::string> answered;  // values of the uploads answered 201
    {
        ServerProcess server({}, data.path());
        ASSERT_TRUE(server.start()) << server.output();
        std::mutex mu;
        std::condition_variable progressed;
        // Shared by both threads, like answered, and guarded by mu while the uploader runs.
        bool ended = false;  // the uploader saw a failure
        // Uploads one after another until the server is gone.
        std::thread uploader([&] {
            // The loop has no limit of its own: a reply other than 201 ends it.
            for (int i = 0;; ++i) {
                auto body = form_body({file_part("take-" + std::to_string(i) + ".jpg", picture)});
                auto reply = request(server.port(), Call{"POST", "/api/v1/assets/backgrounds/upload",
                                                         {{"Content-Type", kFormContentType}}, body});
                std::lock_guard lock(mu);
                if (reply.status != 201) {
                    ended = true;
                } else {
                    answered.push_back(nlohmann::json::parse(reply.body)["background"]["value"]);
                }
                progressed.notify_all();
                if (ended) return;
            }
        });
        {
            std::unique_lock lock(mu);
            // Waiting for ended as well keeps the test from hanging if uploads fail before twelve
            // are done.
            progressed.wait(lock, [&] { return ended || answered.size() >= 12; });
        }
        // SIGKILL cannot be caught, so the server gets no chance to tidy up.
        server.signal(SIGKILL);
        server.wait_exit();
        // Joined after the kill, which is what ends the loop. From here on answered can be read
        // without the lock.
        uploader.join();
    }
    ASSERT_GE(answered.size(), 12u);

    auto text = infra::storage::read_text_file(data.path() / "backgrounds" / "custom_backgrounds.json");
    ASSERT_TRUE(text);
    // With exceptions turned off, broken text gives a discarded value, which the array check
    // reports together with the text.
    auto index = nlohmann::json::parse(*text, nullptr, false);
    ASSERT_TRUE(index.is_array()) << *text;
    // The index may be longer: an upload can be recorded and the server killed before its answer
    // arrives.
    EXPECT_GE(index.size(), answered.size());
    std::set<std::string> listed;
    for (const auto& entry : index) {
        std::string value = entry["value"];
        listed.insert(value);
        ASSERT_TRUE(value.starts_with(prefix));
        EXPECT_EQ(infra::storage::read_text_file(data.path() / "backgrounds" / value.substr(prefix.size())), picture)
            << value;
    }
    for (const auto& value : answered) EXPECT_TRUE(listed.count(value)) << value << " was answered but not kept";

    ServerProcess again({}, data.path());
    ASSERT_TRUE(again.start()) << again.output();
    auto list = nlohmann::json::parse(get(again.port(), "/api/v1/assets/backgrounds").body);
    // The route lists eight entries beyond those of the index, so twelve uploads would give
    // twenty.
    EXPECT_EQ(list.size(), 8 + index.size());
    stop(again);
}

}  // namespace
}  // namespace orvane::test
