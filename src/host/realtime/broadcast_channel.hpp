#pragma once
// A broadcast channel of message texts: every receiver gets each text sent after it subscribed,
// in send order. The channel keeps its last `capacity` texts; a receiver that falls further
// behind loses the oldest and is told how many it missed. Sending never waits for receivers.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace orvane::host::realtime {

using SharedText = std::shared_ptr<const std::string>;

class BroadcastChannel : public std::enable_shared_from_this<BroadcastChannel> {
public:
    explicit BroadcastChannel(std::size_t capacity) : capacity_(capacity) {}
    // Also holds at most `max_bytes` of text (always the newest text, however long): a receiver
    // behind that is told it lagged, as it is past the capacity.
    BroadcastChannel(std::size_t capacity, std::size_t max_bytes) : capacity_(capacity), max_bytes_(max_bytes) {}

    // False when no receiver is subscribed; the text is then dropped.
    bool send(std::string text);
    std::size_t capacity() const { return capacity_; }
    std::size_t receiver_count() const;

    struct Received {
        enum class Kind { Text, Lagged, Empty } kind = Kind::Empty;
        SharedText text;
        std::uint64_t missed = 0;
    };

    class Receiver {
    public:
        ~Receiver();
        Receiver(const Receiver&) = delete;
        Receiver& operator=(const Receiver&) = delete;
        // The next text, a lag report (then the oldest text still held follows), or Empty.
        Received try_recv();
        // Moves past the texts the channel no longer holds, so a fresh state taken next covers
        // them; returns how many were lost.
        std::uint64_t skip_lost();
        // Called once, from the sender's thread, when a text arrives after an Empty.
        void on_ready(std::function<void()> waker);

        // The number of the next text this receiver takes. A receiver is used by one thread at a
        // time, which may hand it texts another receiver of the same channel took: `passed`
        // moves it past the text numbered `number` without touching the channel.
        std::uint64_t position() const { return next_; }
        void passed(std::uint64_t number) { next_ = number + 1; }

    private:
        friend class BroadcastChannel;
        Receiver(std::shared_ptr<BroadcastChannel> channel, std::uint64_t id, std::uint64_t next)
            : channel_(std::move(channel)), id_(id), next_(next) {}
        std::shared_ptr<BroadcastChannel> channel_;
        std::uint64_t id_;
        std::uint64_t next_;  // only its own thread reads or moves it
    };

    std::unique_ptr<Receiver> subscribe();

private:
    const std::size_t capacity_;
    const std::size_t max_bytes_ = SIZE_MAX;
    std::size_t bytes_ = 0;  // held in ring_
    mutable std::mutex mu_;
    std::deque<SharedText> ring_;
    std::uint64_t head_ = 0;  // sequence number of the next text sent
    std::uint64_t next_id_ = 0;
    std::size_t receivers_ = 0;
    // Only the receivers waiting for a text: a send walks these, not every receiver.
    std::map<std::uint64_t, std::function<void()>> waiting_;
};

}  // namespace orvane::host::realtime
