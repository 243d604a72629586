#pragma once
// The one limit on module installs running at once (song collections and Bible modules, from
// uploads and from the registry). Each install holds its file in memory or mapped while it runs,
// so the limit bounds the peak memory to about that many files however many requests arrive;
// the others wait for a slot.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace orvane::app {

inline constexpr std::size_t kConcurrentModuleInstalls = 2;

class InstallSlots {
public:
    explicit InstallSlots(std::size_t slots = kConcurrentModuleInstalls) : free_(slots) {}

    class Held {
    public:
        explicit Held(InstallSlots& owner) : owner_(&owner) {}
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() { owner_->leave(); }

    private:
        InstallSlots* owner_;
    };

    // Blocks until a slot is free; the slot is given back when the result goes away.
    [[nodiscard]] Held enter() {
        std::unique_lock lock(mu_);
        freed_.wait(lock, [this] { return free_ > 0; });
        --free_;
        return Held(*this);
    }

    // Calls `ready` with a slot at once when one is free, else later, on the thread that gives
    // one back; for callers that must not block a thread while they wait (downloads).
    void enter_async(std::function<void(std::shared_ptr<Held>)> ready) {
        {
            std::lock_guard lock(mu_);
            if (free_ == 0) {
                waiting_.push_back(std::move(ready));
                return;
            }
            --free_;
        }
        ready(std::make_shared<Held>(*this));
    }

private:
    void leave() {
        std::function<void(std::shared_ptr<Held>)> next;
        {
            std::lock_guard lock(mu_);
            if (waiting_.empty()) {
                ++free_;
            } else {
                // The slot passes straight to the first waiting download.
                next = std::move(waiting_.front());
                waiting_.pop_front();
            }
        }
        if (next) next(std::make_shared<Held>(*this));
        else freed_.notify_one();
    }

    std::mutex mu_;
    std::condition_variable freed_;
    std::size_t free_;
    std::deque<std::function<void(std::shared_ptr<Held>)>> waiting_;
};

}  // namespace orvane::app
