#include "host/net/runtime.hpp"

#include <csignal>

#include "host/net/runtime_impl.hpp"

namespace orvane::host::net {

namespace asio = boost::asio;

namespace {
// Enough threads that slow uploads or long file work never starve short requests.
constexpr std::size_t kBlockingThreads = 64;
}

Runtime::Runtime() : impl_(std::make_unique<Impl>(kBlockingThreads)) {
    auto n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) impl_->threads.emplace_back([this] { impl_->io.run(); });
}

Runtime::~Runtime() { stop(); }

void Runtime::after(std::chrono::milliseconds delay, std::function<void()> task) {
    auto timer = std::make_shared<asio::steady_timer>(impl_->io, delay);
    timer->async_wait([timer, task = std::move(task)](const boost::system::error_code& ec) {
        if (!ec) task();
    });
}

void Runtime::blocking(std::function<void()> task) { asio::post(impl_->pool, std::move(task)); }

void Runtime::on_stop_signal(std::function<void(int)> callback) {
    impl_->signals.add(SIGINT);
    impl_->signals.add(SIGTERM);
    impl_->signals.async_wait([cb = std::move(callback)](const boost::system::error_code& ec, int sig) {
        if (!ec) cb(sig);
    });
}

void Runtime::stop() {
    if (impl_->threads.empty()) return;
    impl_->work.reset();
    impl_->io.stop();
    for (auto& t : impl_->threads)
        if (t.joinable()) t.join();
    impl_->threads.clear();
    impl_->pool.stop();
    impl_->pool.join();
}

}  // namespace orvane::host::net
