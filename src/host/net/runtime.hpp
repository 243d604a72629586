#pragma once
// The asynchronous runtime: I/O threads driving sockets and timers, and a separate pool for
// blocking work (files, SQLite, audio devices) so the I/O threads never wait on them.
#include <functional>
#include <memory>

#include "application/shared/scheduler.hpp"

namespace orvane::host::net {

class Runtime final : public app::Scheduler {
public:
    Runtime();
    ~Runtime() override;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void after(std::chrono::milliseconds delay, std::function<void()> task) override;
    // Runs the task on the pool for blocking work.
    void blocking(std::function<void()> task) override;
    // Calls back once, on an I/O thread, when SIGINT or SIGTERM arrives.
    void on_stop_signal(std::function<void(int signal)> callback);
    // Stops the I/O threads and the pool and waits for them; tasks still queued are dropped.
    void stop();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::host::net
