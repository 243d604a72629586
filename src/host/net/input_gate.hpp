#pragma once
// Bounds how many large request bodies and WebSocket messages are parsed and handled at once:
// while it is a tree of values an input costs many times its size, so a burst of them must not
// add up. The others wait their turn without holding a thread.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstddef>
#include <utility>

namespace orvane::host::net {

// Bodies and messages over this size count as large. Ordinary commands and records are a few
// kilobytes; a plan with many slides stays well below it.
inline constexpr std::size_t kLargeInputBytes = 256 * 1024;
// How many large inputs are handled at once. A 2 MiB body of small values is a tree of about
// 40 MB, so this keeps a burst of them below a hundred megabytes.
inline constexpr std::size_t kLargeInputsAtOnce = 2;

class LargeInputGate {
public:
    // Held while one large input is handled; leaving lets the next one in.
    class Pass {
    public:
        Pass() = default;
        explicit Pass(LargeInputGate* gate) : gate_(gate) {}
        Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Pass& operator=(Pass&& other) noexcept {
            if (this != &other) {
                leave();
                gate_ = std::exchange(other.gate_, nullptr);
            }
            return *this;
        }
        ~Pass() { leave(); }
        void leave() {
            if (auto* g = std::exchange(gate_, nullptr)) g->leave();
        }

    private:
        LargeInputGate* gate_ = nullptr;
    };

    LargeInputGate(boost::asio::io_context& io, std::size_t at_once) : slots_(io, at_once) {}

    boost::asio::awaitable<Pass> enter() {
        boost::system::error_code ec;
        // A send finds room in the channel's buffer for each holder, or waits for a leave.
        co_await slots_.async_send(boost::system::error_code{}, boost::asio::redirect_error(boost::asio::use_awaitable, ec));
        co_return Pass(this);
    }

private:
    void leave() { slots_.try_receive([](boost::system::error_code) {}); }

    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> slots_;
};

}  // namespace orvane::host::net
