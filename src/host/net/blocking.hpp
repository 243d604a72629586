#pragma once
// Runs a closure on the pool for blocking work and resumes the awaiting coroutine on its own
// executor with the result; an exception thrown by the closure is rethrown there.
//
// Callers name the closure before awaiting: `auto work = [...] {...}; co_await run_blocking(pool,
// work);`. GCC 12 may destroy a temporary with a destructor twice when it sits in the same full
// expression as a co_await, so no such temporary may appear there.
#include <boost/asio.hpp>
#include <exception>
#include <type_traits>
#include <utility>

namespace orvane::host::net {

template <class Pool, class F>
auto run_blocking(Pool& pool, F& fn) -> boost::asio::awaitable<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    namespace asio = boost::asio;
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, R)>(
        [&pool](auto handler, F work) {
            pool.post([handler = std::move(handler), work = std::move(work)]() mutable {
                std::exception_ptr error;
                R result{};
                try {
                    result = work();
                } catch (...) {
                    error = std::current_exception();
                }
                auto ex = asio::get_associated_executor(handler);
                asio::dispatch(ex, [handler = std::move(handler), error, result = std::move(result)]() mutable {
                    std::move(handler)(error, std::move(result));
                });
            });
        },
        asio::use_awaitable, F(fn));
}

}  // namespace orvane::host::net
