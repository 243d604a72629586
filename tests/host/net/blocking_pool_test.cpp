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

// A thread is started only when every thread has a task already, and the limit is reached only
// by as many tasks at once: tasks run one after another keep a single thread.
TEST(BlockingPool, StartsAThreadForEachTaskOutstandingUpToTheLimit) {
    constexpr std::size_t kLimit = 6;
    BlockingPool pool(kLimit, [] {});
    EXPECT_EQ(pool.threads(), 0u);

    for (int i = 0; i < 20; ++i) {
        std::atomic<bool> done{false};
        pool.post([&] { done = true; });
        while (!done) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(pool.threads(), 1u);

    // Every task waits until all of the first kLimit run at once: with fewer threads they never would.
    std::mutex m;
    std::condition_variable cv;
    std::size_t started = 0, finished = 0;
    bool all_at_once = false;
    constexpr std::size_t kTasks = 2 * kLimit;
    for (std::size_t i = 0; i < kTasks; ++i) {
        pool.post([&] {
            std::unique_lock lock(m);
            if (++started == kLimit) all_at_once = true;
            cv.notify_all();
            cv.wait_for(lock, 30s, [&] { return all_at_once; });
            ++finished;
            cv.notify_all();
        });
    }
    {
        std::unique_lock lock(m);
        EXPECT_TRUE(cv.wait_for(lock, 30s, [&] { return finished == kTasks; }));
        EXPECT_TRUE(all_at_once);
    }
    EXPECT_EQ(pool.threads(), kLimit);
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
