#include "host/net/blocking_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orvane::host::net {
namespace {

using namespace std::chrono_literals;

// Memory is handed back once after a burst has ended, never while a task still runs.
TEST(BlockingPool, ReleasesOnceAfterABurstAndNeverWhileATaskRuns) {
    std::atomic<int> releases{0};
    std::atomic<int> running{0};
    std::atomic<bool> released_while_running{false};
    BlockingPool pool(8, [&] {
        if (running.load() != 0) released_while_running = true;
        ++releases;
    });

    std::mutex m;
    std::condition_variable cv;
    int finished = 0;
    constexpr int kTasks = 200;
    for (int i = 0; i < kTasks; ++i) {
        pool.post([&] {
            ++running;
            std::this_thread::sleep_for(1ms);
            --running;
            std::lock_guard lock(m);
            if (++finished == kTasks) cv.notify_all();
        });
    }
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return finished == kTasks; });
    }
    EXPECT_EQ(releases.load(), 0) << "released before the pool had been idle for a while";
    std::this_thread::sleep_for(BlockingPool::kReleaseAfterIdle + 1500ms);
    EXPECT_EQ(releases.load(), 1);
    EXPECT_FALSE(released_while_running.load());

    // A later burst earns a release of its own.
    std::atomic<bool> done{false};
    pool.post([&] { done = true; });
    std::this_thread::sleep_for(BlockingPool::kReleaseAfterIdle + 1500ms);
    EXPECT_TRUE(done.load());
    EXPECT_EQ(releases.load(), 2);

    pool.stop();
    pool.join();
}

// Tasks that keep coming with short gaps (a search typed key by key) never wait behind a release.
TEST(BlockingPool, ASteadyStreamOfTasksIsNotInterruptedByARelease) {
    std::atomic<int> releases{0};
    BlockingPool pool(4, [&] { ++releases; });
    const auto until = std::chrono::steady_clock::now() + 2 * BlockingPool::kReleaseAfterIdle + 500ms;
    while (std::chrono::steady_clock::now() < until) {
        std::atomic<bool> done{false};
        pool.post([&] { done = true; });
        while (!done) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(BlockingPool::kReleaseAfterIdle / 10);
    }
    EXPECT_EQ(releases.load(), 0);
    std::this_thread::sleep_for(BlockingPool::kReleaseAfterIdle + 1500ms);
    EXPECT_EQ(releases.load(), 1);
    pool.stop();
    pool.join();
}

// Stopping with a release still pending neither waits for it nor runs it afterwards.
TEST(BlockingPool, StopsWithAReleasePending) {
    std::atomic<int> releases{0};
    {
        BlockingPool pool(2, [&] { ++releases; });
        std::atomic<bool> done{false};
        pool.post([&] { done = true; });
        while (!done) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(10ms);
        const auto before = std::chrono::steady_clock::now();
        pool.stop();
        pool.join();
        EXPECT_LT(std::chrono::steady_clock::now() - before, BlockingPool::kReleaseAfterIdle);
    }
    EXPECT_EQ(releases.load(), 0);
}

}  // namespace
}  // namespace orvane::host::net
