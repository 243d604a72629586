#pragma once
#include <boost/asio.hpp>
#include <thread>
#include <vector>

#include "host/net/input_gate.hpp"
#include "host/net/runtime.hpp"

namespace orvane::host::net {

struct Runtime::Impl {
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
    boost::asio::thread_pool pool;
    boost::asio::signal_set signals{io};
    std::vector<std::thread> threads;
    // Shared by the HTTP server and the WebSocket endpoint.
    LargeInputGate large_inputs{io, kLargeInputsAtOnce};

    explicit Impl(std::size_t pool_threads) : pool(pool_threads) {}
};

}  // namespace orvane::host::net
