#include "host/realtime/broadcast_channel.hpp"

#include <utility>
#include <vector>

namespace orvane::host::realtime {

bool BroadcastChannel::send(std::string text) {
    auto shared = std::make_shared<const std::string>(std::move(text));
    std::vector<std::function<void()>> wake;
    {
        std::lock_guard lock(mu_);
        if (subs_.empty()) return false;
        bytes_ += shared->size();
        ring_.push_back(std::move(shared));
        while (ring_.size() > capacity_ || (bytes_ > max_bytes_ && ring_.size() > 1)) {
            bytes_ -= ring_.front()->size();
            ring_.pop_front();
        }
        ++head_;
        for (auto& [id, s] : subs_)
            if (s.waker) wake.push_back(std::exchange(s.waker, nullptr));
    }
    for (auto& w : wake) w();
    return true;
}

std::size_t BroadcastChannel::receiver_count() const {
    std::lock_guard lock(mu_);
    return subs_.size();
}

std::unique_ptr<BroadcastChannel::Receiver> BroadcastChannel::subscribe() {
    std::lock_guard lock(mu_);
    auto id = next_id_++;
    subs_[id] = Sub{head_, nullptr};
    return std::unique_ptr<Receiver>(new Receiver(shared_from_this(), id));
}

BroadcastChannel::Receiver::~Receiver() {
    std::lock_guard lock(channel_->mu_);
    channel_->subs_.erase(id_);
}

BroadcastChannel::Received BroadcastChannel::Receiver::try_recv() {
    auto& ch = *channel_;
    std::lock_guard lock(ch.mu_);
    auto& sub = ch.subs_.at(id_);
    const std::uint64_t oldest = ch.head_ - ch.ring_.size();
    if (sub.next < oldest) {
        Received r{Received::Kind::Lagged, nullptr, oldest - sub.next};
        sub.next = oldest;
        return r;
    }
    if (sub.next < ch.head_) {
        auto text = ch.ring_[static_cast<std::size_t>(sub.next - oldest)];
        ++sub.next;
        return {Received::Kind::Text, std::move(text), 0};
    }
    return {};
}

std::uint64_t BroadcastChannel::Receiver::skip_lost() {
    auto& ch = *channel_;
    std::lock_guard lock(ch.mu_);
    auto& sub = ch.subs_.at(id_);
    const std::uint64_t oldest = ch.head_ - ch.ring_.size();
    if (sub.next >= oldest) return 0;
    return oldest - std::exchange(sub.next, oldest);
}

void BroadcastChannel::Receiver::on_ready(std::function<void()> waker) {
    std::function<void()> now;
    {
        std::lock_guard lock(channel_->mu_);
        auto& sub = channel_->subs_.at(id_);
        if (sub.next < channel_->head_)
            now = std::move(waker);  // a text came in between: wake at once
        else
            sub.waker = std::move(waker);
    }
    if (now) now();
}

}  // namespace orvane::host::realtime
