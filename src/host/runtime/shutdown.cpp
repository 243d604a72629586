/*
 * Holds one exit intent and at most one waiting callback under a mutex, whichever of request and
 * wait comes first.
 */
#include "host/runtime/shutdown.hpp"

#include <utility>

namespace orvane::host::runtime {

std::string_view intent_name(ExitIntent intent) { return intent == ExitIntent::Restart ? "Restart" : "Stop"; }

std::optional<ExitIntent> Shutdown::intent() const {
    std::lock_guard lock(mu_);
    return intent_;
}

void Shutdown::request(ExitIntent intent) {
    std::function<void(ExitIntent)> waiter;
    ExitIntent recorded;
    {
        std::lock_guard lock(mu_);
        if (!intent_) intent_ = intent;
        recorded = *intent_;
        // Taking the callback out under the lock means that a second request cannot run it again.
        waiter = std::exchange(waiter_, nullptr);
    }
    // Called after the lock is released, so the callback may use intent() without deadlock.
    if (waiter) waiter(recorded);
}

void Shutdown::wait(std::function<void(ExitIntent)> callback) {
    std::optional<ExitIntent> now;
    {
        std::lock_guard lock(mu_);
        now = intent_;
        // Replaces a callback that is still waiting.
        if (!now) waiter_ = std::move(callback);
    }
    if (now) callback(*now);
}

void exit_later(const std::shared_ptr<Shutdown>& shutdown, app::Scheduler& scheduler, ExitIntent intent) {
    scheduler.after(std::chrono::milliseconds(300), [shutdown, intent] { shutdown->request(intent); });
}

}  // namespace orvane::host::runtime
