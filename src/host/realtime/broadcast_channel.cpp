/*
 * Stores each sent text once in a shared ring and gives receivers positions in it instead of
 * copies. The ring holds the numbers from head_ minus its size up to head_ - 1. A receiver that
 * finds nothing leaves a waker, which the next send takes out and calls. One mutex guards the
 * ring, the counters and the waiting wakers.
 */
#include "host/realtime/broadcast_channel.hpp"

#include <utility>
#include <vector>

namespace orvane::host::realtime {

bool BroadcastChannel::send(std::string text) {
    auto shared = std::make_shared<const std::string>(std::move(text));
    std::map<std::uint64_t, std::function<void()>> wake;
    {
        std::lock_guard lock(mu_);
        if (receivers_ == 0) return false;
        bytes_ += shared->size();
        ring_.push_back(std::move(shared));
        while (ring_.size() > capacity_ || (bytes_ > max_bytes_ && ring_.size() > 1)) {
            bytes_ -= ring_.front()->size();
            ring_.pop_front();
        }
        ++head_;
        wake = std::exchange(waiting_, {});
    }
    // Run after the lock is released: a waker may call try_recv or on_ready, which take the same
    // non-recursive mutex.
    for (auto& [id, w] : wake) w();
    return true;
}

std::size_t BroadcastChannel::receiver_count() const {
    std::lock_guard lock(mu_);
    return receivers_;
}

std::unique_ptr<BroadcastChannel::Receiver> BroadcastChannel::subscribe() {
    std::lock_guard lock(mu_);
    auto id = next_id_++;
    ++receivers_;
    return std::unique_ptr<Receiver>(new Receiver(shared_from_this(), id, head_));
}

BroadcastChannel::Receiver::~Receiver() {
    std::lock_guard lock(channel_->mu_);
    --channel_->receivers_;
    channel_->waiting_.erase(id_);
}

BroadcastChannel::Received BroadcastChannel::Receiver::try_recv() {
    auto& ch = *channel_;
    std::lock_guard lock(ch.mu_);
    const std::uint64_t oldest = ch.head_ - ch.ring_.size();
    // With 32 texts held and head_ at 40, oldest is 8: a receiver at 3 is told it missed 5, and
    // its next call returns ring_[0].
    if (next_ < oldest) {
        Received r{Received::Kind::Lagged, nullptr, oldest - next_};
        next_ = oldest;
        return r;
    }
    if (next_ < ch.head_) {
        auto text = ch.ring_[static_cast<std::size_t>(next_ - oldest)];
        ++next_;
        return {Received::Kind::Text, std::move(text), 0};
    }
    return {};
}

std::uint64_t BroadcastChannel::Receiver::skip_lost() {
    auto& ch = *channel_;
    std::lock_guard lock(ch.mu_);
    const std::uint64_t oldest = ch.head_ - ch.ring_.size();
    if (next_ >= oldest) return 0;
    return oldest - std::exchange(next_, oldest);
}

void BroadcastChannel::Receiver::on_ready(std::function<void()> waker) {
    std::function<void()> now;
    {
        std::lock_guard lock(channel_->mu_);
        // Checked under the lock send takes, so a text sent after the caller's Empty is either
        // seen here or finds the waker registered.
        if (next_ < channel_->head_)
            now = std::move(waker);  // a text came in between: wake at once
        else
            channel_->waiting_[id_] = std::move(waker);
    }
    if (now) now();
}

}  // namespace orvane::host::realtime
