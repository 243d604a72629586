#include "host/net/runtime.hpp"

#include <csignal>

#include "host/net/runtime_impl.hpp"
#include "infrastructure/platform/process_resources.hpp"

namespace orvane::host::net {

namespace asio = boost::asio;

namespace {
// Enough threads that slow uploads or long file work never starve short requests; each is started
// when the work first needs it.
constexpr std::size_t kBlockingThreads = 64;
// Each I/O context holds three descriptors (its epoll set, wake-up event and timer): at most one
// context per this many descriptors of the limit, so a low limit leaves them to connections.
constexpr std::uint64_t kDescriptorsPerContext = 64;

std::size_t io_threads() {
    std::size_t n = std::max(2u, std::thread::hardware_concurrency());
    const auto soft = infra::platform::open_file_limit().soft;
    if (soft > 0) n = std::min<std::size_t>(n, std::max<std::uint64_t>(2, soft / kDescriptorsPerContext));
    return n;
}
}  // namespace

Runtime::Runtime() : impl_(std::make_unique<Impl>(io_threads(), kBlockingThreads, infra::platform::release_free_memory)) {
    for (auto& context : impl_->contexts)
        impl_->threads.emplace_back([io = context.get()] { io->run(); });
}

Runtime::~Runtime() { stop(); }

void Runtime::after(std::chrono::milliseconds delay, std::function<void()> task) {
    auto timer = std::make_shared<asio::steady_timer>(impl_->io, delay);
    timer->async_wait([timer, task = std::move(task)](const boost::system::error_code& ec) {
        if (!ec) task();
    });
}

void Runtime::blocking(std::function<void()> task) { impl_->pool.post_background(std::move(task)); }

void Runtime::on_stop_signal(std::function<void(int)> callback) {
    impl_->signals.add(SIGINT);
    impl_->signals.add(SIGTERM);
    impl_->signals.async_wait([cb = std::move(callback)](const boost::system::error_code& ec, int sig) {
        if (!ec) cb(sig);
    });
}

void Runtime::stop() {
    if (impl_->threads.empty()) return;
    for (auto& guard : impl_->work) guard.reset();
    for (auto& context : impl_->contexts) context->stop();
    for (auto& t : impl_->threads)
        if (t.joinable()) t.join();
    impl_->threads.clear();
    impl_->pool.stop();
    impl_->pool.join();
}

}  // namespace orvane::host::net
