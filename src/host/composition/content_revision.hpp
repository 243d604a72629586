#pragma once
// The shared content-revision counter with its one change hook (the live service's republish).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "application/shared/content_revision.hpp"

namespace orvane::host::composition {

class HostContentRevision final : public app::ContentRevision {
public:
    std::uint64_t revision() const override { return counter_.load(); }
    // The counter is already raised when the hook runs; the hook runs outside the lock.
    void bump() override;
    void on_change(std::function<void()> hook);

private:
    std::atomic<std::uint64_t> counter_{0};
    std::mutex mu_;
    std::shared_ptr<const std::function<void()>> hook_;
};

}  // namespace orvane::host::composition
