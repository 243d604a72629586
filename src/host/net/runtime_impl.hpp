#pragma once
#include <atomic>
#include <functional>
#include <boost/asio.hpp>
#include <memory>
#include <thread>
#include <vector>

#include "host/net/blocking_pool.hpp"
#include "host/net/input_gate.hpp"
#include "host/net/runtime.hpp"

namespace orvane::host::net {

struct Runtime::Impl {
    using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

    // One io_context per I/O thread: each connection lives on one of them, so the threads do not
    // wake and lock one another through a shared scheduler. The first one also carries the
    // listeners, timers and signals.
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts;
    boost::asio::io_context& io;
    std::vector<WorkGuard> work;
    BlockingPool pool;
    boost::asio::signal_set signals{io};
    std::vector<std::thread> threads;
    // Shared by the HTTP server and the WebSocket endpoint.
    LargeInputGate large_inputs{io, kLargeInputsAtOnce};
    std::atomic<std::size_t> next_context{0};

    Impl(std::size_t io_threads, std::size_t pool_threads, std::function<void()> release_memory)
        : contexts(make_contexts(io_threads)), io(*contexts.front()), pool(pool_threads, std::move(release_memory)) {
        for (auto& c : contexts) work.emplace_back(c->get_executor());
    }

    // The context for a new connection, in turn.
    boost::asio::io_context& next_io() {
        return *contexts[next_context.fetch_add(1, std::memory_order_relaxed) % contexts.size()];
    }

private:
    static std::vector<std::unique_ptr<boost::asio::io_context>> make_contexts(std::size_t n) {
        std::vector<std::unique_ptr<boost::asio::io_context>> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(std::make_unique<boost::asio::io_context>(1));
        return out;
    }
};

}  // namespace orvane::host::net
