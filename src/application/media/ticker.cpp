/*
 * Drives the ticks as a chain: a delayed task hands over to a blocking one, which runs a tick and
 * books the next delay. The pending task's shared pointer keeps the loop and its service alive
 * between ticks; once stopped, the chain books nothing more.
 */
#include "application/media/ticker.hpp"

namespace orvane::app::media {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct TickLoop : std::enable_shared_from_this<TickLoop> {
    std::shared_ptr<MediaService> service;
    Scheduler& scheduler;
    std::chrono::milliseconds period;
    std::shared_ptr<PlayerTicker> handle;

    TickLoop(std::shared_ptr<MediaService> s, Scheduler& sch, std::chrono::milliseconds p,
             std::shared_ptr<PlayerTicker> h)
        : service(std::move(s)), scheduler(sch), period(p), handle(std::move(h)) {}

    void wait_until(SteadyClock::time_point deadline) {
        auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        // With a 200 ms period, a tick due at 1000 that ends at 1450 makes those due at 1200 and
        // 1400 run without delay.
        if (delay.count() < 0) delay = std::chrono::milliseconds(0);
        scheduler.after(delay, [self = shared_from_this(), deadline] {
            if (self->handle->stopped()) return;
            self->scheduler.blocking([self, deadline] {
                try {
                    (void)self->service->tick();
                } catch (...) {
                    // A failed tick is dropped; the next one comes as planned.
                }
                // Counts from the deadline, not from now, so delays do not add up.
                if (!self->handle->stopped()) self->wait_until(deadline + self->period);
            });
        });
    }
};

}  // namespace

std::shared_ptr<PlayerTicker> spawn_player_ticker(std::shared_ptr<MediaService> service, Scheduler& scheduler,
                                                  std::chrono::milliseconds period) {
    auto handle = std::make_shared<PlayerTicker>();
    auto loop = std::make_shared<TickLoop>(std::move(service), scheduler, period, handle);
    // Called after make_shared because shared_from_this needs an owner.
    loop->wait_until(SteadyClock::now());
    return handle;
}

}  // namespace orvane::app::media
