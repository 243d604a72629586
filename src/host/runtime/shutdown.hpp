#pragma once
// The process's shutdown controller: a stop or restart request from the panel records its intent
// (the first one wins) and wakes whoever waits for it, the serving loop of start-up.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "application/shared/scheduler.hpp"

namespace orvane::host::runtime {

enum class ExitIntent { Stop, Restart };

std::string_view intent_name(ExitIntent intent);

class Shutdown {
public:
    std::optional<ExitIntent> intent() const;
    // Records the intent unless one is recorded already, then wakes the waiter.
    void request(ExitIntent intent);
    // Calls back once with the recorded intent: at once when one is recorded, else on the next
    // request. A wake-up given while nobody waits is kept for the next wait.
    void wait(std::function<void(ExitIntent)> callback);

private:
    mutable std::mutex mu_;
    std::optional<ExitIntent> intent_;
    std::function<void(ExitIntent)> waiter_;
};

// Records the intent 300 ms from now, so the answer to the request reaches the panel first.
void exit_later(const std::shared_ptr<Shutdown>& shutdown, app::Scheduler& scheduler, ExitIntent intent);

}  // namespace orvane::host::runtime
