#pragma once
// The pool for blocking work (files, SQLite, devices). Once requests have left it idle for a second
// it hands the free memory of the allocator's heaps back to the system: the heap of each of its threads
// otherwise keeps what that thread's last task freed there.
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>

namespace orvane::host::net {

class BlockingPool {
public:
    // How long the pool stays idle before the release: a burst of tasks pays for one release.
    static constexpr std::chrono::milliseconds kReleaseAfterIdle{1000};

    BlockingPool(std::size_t threads, std::function<void()> release)
        : pool_(threads), release_(std::move(release)), timer_(pool_.get_executor()) {}

    template <class F>
    void post(F task) {
        boost::asio::post(pool_, [this, task = std::move(task)]() mutable {
            running_.fetch_add(1, std::memory_order_relaxed);
            struct Done {
                BlockingPool& pool;
                ~Done() { pool.task_ended(); }
            } done{*this};
            task();
        });
    }

    // Work that comes on its own schedule (the player's tick) and must not keep the pool from
    // ever counting as idle.
    template <class F>
    void post_background(F task) {
        boost::asio::post(pool_, std::move(task));
    }

    void stop() { pool_.stop(); }
    void join() { pool_.join(); }

private:
    using Clock = std::chrono::steady_clock;

    void task_ended() {
        last_end_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        if (running_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        // Only the thread that sets the flag touches the timer; the wait then keeps it.
        if (release_armed_.exchange(true, std::memory_order_acq_rel)) return;
        wait_for(kReleaseAfterIdle);
    }

    // Releases once the pool has been idle for the whole interval; while work goes on it looks
    // again later, so a steady stream of tasks never pays for a release between two of them.
    void wait_for(Clock::duration delay) {
        timer_.expires_after(delay);
        timer_.async_wait([this](const boost::system::error_code& ec) {
            if (ec) {
                release_armed_.store(false, std::memory_order_release);
                return;
            }
            const auto last_end = Clock::time_point(Clock::duration(last_end_.load(std::memory_order_relaxed)));
            const auto idle_for = Clock::now() - last_end;
            if (running_.load(std::memory_order_acquire) != 0) return wait_for(kReleaseAfterIdle);
            if (idle_for < kReleaseAfterIdle) return wait_for(kReleaseAfterIdle - idle_for);
            release_armed_.store(false, std::memory_order_release);
            release_();
        });
    }

    boost::asio::thread_pool pool_;
    std::function<void()> release_;
    boost::asio::steady_timer timer_;
    std::atomic<int> running_{0};
    std::atomic<bool> release_armed_{false};
    std::atomic<Clock::rep> last_end_{0};
};

}  // namespace orvane::host::net
