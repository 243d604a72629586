#pragma once
// The pool for blocking work (files, SQLite, devices). About a second after its last running task
// ends it hands the free memory of the allocator's heaps back to the system: the heap of each of
// its threads otherwise keeps what that thread's last task freed there.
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

    void stop() { pool_.stop(); }
    void join() { pool_.join(); }

private:
    void task_ended() {
        if (running_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        // Only the thread that sets the flag touches the timer until its wait has ended.
        if (release_armed_.exchange(true, std::memory_order_acq_rel)) return;
        timer_.expires_after(kReleaseAfterIdle);
        timer_.async_wait([this](const boost::system::error_code& ec) {
            release_armed_.store(false, std::memory_order_release);
            if (!ec && running_.load(std::memory_order_acquire) == 0) release_();
        });
    }

    boost::asio::thread_pool pool_;
    std::function<void()> release_;
    boost::asio::steady_timer timer_;
    std::atomic<int> running_{0};
    std::atomic<bool> release_armed_{false};
};

}  // namespace orvane::host::net
