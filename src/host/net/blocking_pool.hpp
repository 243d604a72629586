#pragma once
// The pool for blocking work (files, SQLite, devices). Once requests have left it idle for a second
// it hands the free memory of the allocator's heaps back to the system: the heap of each of its threads
// otherwise keeps what that thread's last task freed there.
//
// Threads are started as work arrives, up to the limit, and then stay: there is always a thread free
// for every task queued or running, as with all of them started at once, while an idle server keeps
// only the few its start-up needed.
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace orvane::host::net {

class BlockingPool {
public:
    // How long the pool stays idle before the release: a burst of tasks pays for one release.
    static constexpr std::chrono::milliseconds kReleaseAfterIdle{1000};

    BlockingPool(std::size_t max_threads, std::function<void()> release)
        : max_threads_(max_threads), release_(std::move(release)), work_(io_.get_executor()), timer_(io_) {}
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;
    ~BlockingPool() {
        stop();
        join();
    }

    template <class F>
    void post(F task) {
        queue([this, task = std::move(task)]() mutable {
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
        queue(std::move(task));
    }

    // Tasks still queued are dropped.
    void stop() { io_.stop(); }
    // Waits for the threads; once stopped, or when no work is left.
    void join() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(threads_mutex_);
            joined_ = true;
            work_.reset();
            threads.swap(threads_);
        }
        for (auto& t : threads) t.join();
    }

    // The threads started so far.
    std::size_t threads() const { return started_.load(std::memory_order_acquire); }

private:
    using Clock = std::chrono::steady_clock;

    // Counts the task as outstanding from now until it has run, and starts a thread when every
    // thread started has an outstanding task already.
    template <class F>
    void queue(F task) {
        const auto outstanding = outstanding_.fetch_add(1, std::memory_order_acq_rel) + 1;
        const auto started = started_.load(std::memory_order_acquire);
        if (outstanding > started && started < max_threads_) grow();
        boost::asio::post(io_, [this, task = std::move(task)]() mutable {
            struct Done {
                BlockingPool& pool;
                ~Done() { pool.outstanding_.fetch_sub(1, std::memory_order_acq_rel); }
            } done{*this};
            task();
        });
    }

    void grow() {
        std::lock_guard lock(threads_mutex_);
        if (joined_ || threads_.size() >= max_threads_) return;
        if (outstanding_.load(std::memory_order_acquire) <= threads_.size()) return;
        try {
            threads_.emplace_back([this] { io_.run(); });
        } catch (const std::system_error&) {
            // Out of threads: the ones running take the task a little later.
            if (threads_.empty()) throw;
            return;
        }
        started_.store(threads_.size(), std::memory_order_release);
    }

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
            // As a task of its own: the release may take a while and must not hold the thread
            // a task just queued counts on.
            post_background([this] { release_(); });
        });
    }

    const std::size_t max_threads_;
    boost::asio::io_context io_;
    std::function<void()> release_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    boost::asio::steady_timer timer_;
    std::mutex threads_mutex_;
    std::vector<std::thread> threads_;
    bool joined_ = false;
    std::atomic<std::size_t> started_{0};
    std::atomic<std::size_t> outstanding_{0};
    std::atomic<int> running_{0};
    std::atomic<bool> release_armed_{false};
    std::atomic<Clock::rep> last_end_{0};
};

}  // namespace orvane::host::net
