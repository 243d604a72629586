#pragma once
// The bounded queue of messages waiting to be written to one socket. Producers only try to put:
// a message that finds no room, or a queue whose writer has gone, is refused at once.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/realtime/broadcast_channel.hpp"

namespace orvane::host::realtime {

struct OutMessage {
    SharedText text;               // a text frame, or
    std::uint16_t close_code = 0;  // a close frame when non-zero
    std::string close_reason;

    static OutMessage of_text(SharedText t) { return OutMessage{std::move(t), 0, {}}; }
    static OutMessage close(std::uint16_t code, std::string reason) { return OutMessage{nullptr, code, std::move(reason)}; }
};

class OutgoingQueue {
public:
    static constexpr std::size_t kCapacity = 256;

    enum class Put { Ok, Full, Closed };
    Put try_put(OutMessage message);
    Put try_put_text(std::string text) { return try_put(OutMessage::of_text(std::make_shared<const std::string>(std::move(text)))); }
    std::optional<OutMessage> try_take();
    // The writer's wake-up, set once so that waiting costs no allocation: after `arm_message`
    // returned true, the next message (or the close) calls it once. False: one is already there.
    void set_message_waker(std::function<void()> waker);
    bool arm_message();
    // Called once when room frees up (for a producer that found the queue full); each producer
    // waiting gets its own call.
    void on_room(std::function<void()> waker);
    void close();
    bool closed() const;

private:
    mutable std::mutex mu_;
    std::deque<OutMessage> items_;
    bool closed_ = false;
    std::function<void()> writer_waker_;
    bool writer_armed_ = false;
    std::vector<std::function<void()>> room_wakers_;
};

}  // namespace orvane::host::realtime
