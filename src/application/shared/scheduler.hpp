#pragma once
#include <chrono>
#include <functional>

namespace orvane::app {

// Runs a task once after a delay, on the runtime, without blocking the caller.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual void after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

}  // namespace orvane::app
