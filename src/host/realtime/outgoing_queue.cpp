/*
 * Passes messages from producers to one writer under a mutex, with one-shot wake-ups in both
 * directions. The writer takes until the queue is empty, arms itself and sleeps; a producer that
 * finds it full leaves a waker for the next take. Wakers are called after the lock is released, so
 * they may use the queue again.
 */
#include "host/realtime/outgoing_queue.hpp"

#include <utility>

namespace orvane::host::realtime {

OutgoingQueue::Put OutgoingQueue::try_put(OutMessage message) {
    bool wake_writer = false;
    {
        std::lock_guard lock(mu_);
        if (closed_) return Put::Closed;
        if (items_.size() >= kCapacity) return Put::Full;
        items_.push_back(std::move(message));
        // Disarming here gives one wake-up per arming: three puts in a row call the writer once.
        wake_writer = std::exchange(writer_armed_, false);
    }
    if (wake_writer) writer_waker_();
    return Put::Ok;
}

void OutgoingQueue::set_message_waker(std::function<void()> waker) {
    std::lock_guard lock(mu_);
    writer_waker_ = std::move(waker);
}

bool OutgoingQueue::arm_message() {
    std::lock_guard lock(mu_);
    // False also for a closed queue or an unset waker, so a writer must check closed() before it
    // retries.
    if (!items_.empty() || closed_ || !writer_waker_) return false;
    writer_armed_ = true;
    return true;
}

std::optional<OutMessage> OutgoingQueue::try_take() {
    std::vector<std::function<void()>> wake;
    std::optional<OutMessage> out;
    {
        std::lock_guard lock(mu_);
        if (items_.empty()) return std::nullopt;
        out = std::move(items_.front());
        items_.pop_front();
        wake = std::exchange(room_wakers_, {});
    }
    // One freed slot wakes all waiting producers, so a woken one can find the queue full again and
    // must register anew.
    for (auto& w : wake) w();
    return out;
}

void OutgoingQueue::on_room(std::function<void()> waker) {
    std::function<void()> now;
    {
        std::lock_guard lock(mu_);
        if (items_.size() < kCapacity || closed_)
            now = std::move(waker);
        else
            room_wakers_.push_back(std::move(waker));
    }
    if (now) now();
}

void OutgoingQueue::close() {
    std::vector<std::function<void()>> room;
    bool wake_writer = false;
    {
        std::lock_guard lock(mu_);
        closed_ = true;
        // Messages not yet taken are dropped, a queued close frame included.
        items_.clear();
        room = std::exchange(room_wakers_, {});
        wake_writer = std::exchange(writer_armed_, false);
    }
    if (wake_writer) writer_waker_();
    for (auto& w : room) w();
}

bool OutgoingQueue::closed() const {
    std::lock_guard lock(mu_);
    return closed_;
}

}  // namespace orvane::host::realtime
