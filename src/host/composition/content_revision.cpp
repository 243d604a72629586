/*
 * Raises an atomic counter, then runs one replaceable callback.
 */
#include "host/composition/content_revision.hpp"

namespace orvane::host::composition {

void HostContentRevision::bump() {
    counter_.fetch_add(1);
    // This copy keeps the function alive if on_change replaces it while it runs.
    std::shared_ptr<const std::function<void()>> hook;
    {
        std::lock_guard lock(mu_);
        hook = hook_;
    }
    if (hook && *hook) (*hook)();
}

void HostContentRevision::on_change(std::function<void()> hook) {
    auto next = std::make_shared<const std::function<void()>>(std::move(hook));
    std::lock_guard lock(mu_);
    hook_ = std::move(next);
}

}  // namespace orvane::host::composition
