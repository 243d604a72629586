#pragma once
#include <chrono>
#include <functional>

namespace orvane::app {

// Runs a task once after a delay, on the runtime, without blocking the caller.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual void after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Runs a task on the pool for blocking work; a scheduler without such a pool runs it inline.
    virtual void blocking(std::function<void()> task) { task(); }
};

}  // namespace orvane::app
