#pragma once
// The player ticker: every period it runs the media service's tick on the pool for blocking
// work, so the shown position advances while a track plays and the end of a track is noticed.
#include <atomic>
#include <chrono>
#include <memory>

#include "application/media/media_service.hpp"
#include "application/shared/scheduler.hpp"

namespace orvane::app::media {

// The running ticker. Ticks never overlap: the next wait starts once a tick has finished, and
// a late tick is caught up rather than skipped. It runs until stop() or until the scheduler
// stops running tasks.
class PlayerTicker {
public:
    void stop() { stopped_.store(true); }
    bool stopped() const { return stopped_.load(); }

private:
    std::atomic<bool> stopped_{false};
};

// The first tick comes at once. The scheduler must outlive the ticker's tasks.
std::shared_ptr<PlayerTicker> spawn_player_ticker(std::shared_ptr<MediaService> service, Scheduler& scheduler,
                                                  std::chrono::milliseconds period);

}  // namespace orvane::app::media
