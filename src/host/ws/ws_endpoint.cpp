#include "host/ws/ws_endpoint.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "host/net/blocking.hpp"
#include "host/net/runtime_impl.hpp"
#include "host/net/upgrade.hpp"

namespace orvane::host::ws {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::awaitable;
using asio::use_awaitable;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
using realtime::BroadcastChannel;
using realtime::OutgoingQueue;
using realtime::OutMessage;

namespace {

constexpr auto kWriteTimeout = std::chrono::seconds(10);
// A peer that answers no ping for this long is taken for gone, so half-open connections leave
// the registry.
constexpr auto kSilenceLimit = std::chrono::seconds(30);
constexpr auto kRefusalFlush = std::chrono::milliseconds(500);

using Strand = asio::strand<asio::io_context::executor_type>;
using Stream = websocket::stream<beast::tcp_stream>;

websocket::close_reason close_with(std::uint16_t code, std::string_view reason) {
    websocket::close_reason cr;
    cr.code = code;
    cr.reason = std::string(reason);
    return cr;
}

// A one-shot wake-up for a coroutine on a strand, safe to fire from any thread after the
// waiting coroutine is gone. Fired on the strand itself (a forwarder waking the writer), it
// wakes without a trip through the scheduler.
class Wakeup {
public:
    explicit Wakeup(Strand strand) : strand_(strand), state_(std::make_shared<State>(strand)) {}
    std::function<void()> trigger() {
        std::weak_ptr<State> weak = state_;
        return [weak, strand = strand_] {
            asio::dispatch(strand, [weak] {
                if (auto s = weak.lock()) {
                    // Remembered: a trigger that runs before wait() (inline, on the strand) is
                    // not lost.
                    s->fired = true;
                    s->timer.cancel();
                }
            });
        };
    }
    awaitable<void> wait() {
        if (!std::exchange(state_->fired, false)) {
            state_->timer.expires_at(asio::steady_timer::time_point::max());
            boost::system::error_code ec;
            co_await state_->timer.async_wait(asio::redirect_error(use_awaitable, ec));
            state_->fired = false;
        }
    }
    void cancel() {
        state_->fired = true;
        state_->timer.cancel();
    }

private:
    struct State {
        explicit State(Strand s) : timer(s) {}
        asio::steady_timer timer;
        bool fired = false;
    };
    Strand strand_;
    std::shared_ptr<State> state_;
};

struct Endpoint;

struct Session : std::enable_shared_from_this<Session> {
    Endpoint& endpoint;
    Strand strand;
    Stream ws;
    std::shared_ptr<OutgoingQueue> queue = std::make_shared<OutgoingQueue>();
    realtime::WsConnection connection;
    bool ended = false;
    std::vector<std::shared_ptr<Wakeup>> waiters;
    // The writer's time-out: one timer that checks the message being written, armed at most
    // once per time-out period instead of once per message.
    asio::steady_timer watchdog;
    bool watching = false;
    bool writing = false;
    bool stalled = false;
    std::chrono::steady_clock::time_point writing_since;

    Session(Endpoint& e, Strand s, tcp::socket socket)
        : endpoint(e), strand(s), ws(std::move(socket)), watchdog(s) {}

    void start_writing() {
        writing = true;
        writing_since = std::chrono::steady_clock::now();
        if (!watching) watch(writing_since + kWriteTimeout);
    }
    void watch(std::chrono::steady_clock::time_point at) {
        watching = true;
        watchdog.expires_at(at);
        watchdog.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            self->watching = false;
            if (ec || self->ended || !self->writing) return;
            auto due = self->writing_since + kWriteTimeout;
            if (std::chrono::steady_clock::now() < due) return self->watch(due);
            // Stalled: give up on this client; its read loop ends the connection.
            self->stalled = true;
            beast::get_lowest_layer(self->ws).cancel();
        });
    }

    std::shared_ptr<Wakeup> make_waiter() {
        auto w = std::make_shared<Wakeup>(strand);
        waiters.push_back(w);
        return w;
    }

    awaitable<void> run(beast::http::request<beast::http::string_body> request,
                        std::shared_ptr<realtime::WsAdmission> admission);
    awaitable<void> writer();
    // Copies a channel's texts into the queue, waiting for room when it is full; after a lag,
    // once there is room, queues `fresh` (the whole state again) and goes on.
    awaitable<void> forwarder(std::unique_ptr<BroadcastChannel::Receiver> receiver,
                              std::string (realtime::WsHooks::*fresh)());
    awaitable<void> kick_listener(std::unique_ptr<BroadcastChannel::Receiver> receiver);
    awaitable<bool> write_direct(const std::string& text);
    using StateHook = std::string (realtime::WsHooks::*)();
    // A first message, made on the blocking pool; made right here when that task fails.
    awaitable<std::string> first_state(StateHook pooled, StateHook direct);
    template <class F>
    auto blocking(F& fn) -> awaitable<decltype(fn())>;
};

struct Endpoint : net::UpgradeAcceptor, std::enable_shared_from_this<Endpoint> {
    net::Runtime& runtime;
    WsEndpointConfig config;
    Endpoint(net::Runtime& rt, WsEndpointConfig c) : runtime(rt), config(std::move(c)) {}

    void accept(tcp::socket socket, beast::http::request<beast::http::string_body> request,
                std::shared_ptr<http::UpgradeToken> token) override {
        auto admission = std::dynamic_pointer_cast<realtime::WsAdmission>(token);
        if (!admission) return;
        auto strand = asio::make_strand(runtime.impl().next_io());
        // Re-bind the socket to a strand of its own so all of the connection's tasks are serialised.
        auto proto = socket.local_endpoint().protocol();
        auto fd = socket.release();
        tcp::socket bound(strand, proto, fd);
        auto session = std::make_shared<Session>(*this, strand, std::move(bound));
        auto self = shared_from_this();
        asio::co_spawn(strand,
                       [self, session, request = std::move(request), admission]() mutable -> awaitable<void> {
                           co_await session->run(std::move(request), std::move(admission));
                       },
                       asio::detached);
    }
};

template <class F>
auto Session::blocking(F& fn) -> awaitable<decltype(fn())> {
    return net::run_blocking(endpoint.runtime.impl().pool, fn);
}

awaitable<bool> Session::write_direct(const std::string& text) {
    boost::system::error_code ec;
    ws.text(true);
    co_await ws.async_write(asio::buffer(text), asio::redirect_error(use_awaitable, ec));
    co_return !ec;
}

awaitable<std::string> Session::first_state(StateHook pooled, StateHook direct) {
    auto hooks = endpoint.config.hooks;
    try {
        auto work = [hooks, pooled] { return ((*hooks).*pooled)(); };
        auto made = co_await blocking(work);
        co_return made;
    } catch (const std::exception&) {
    }
    co_return ((*hooks).*direct)();
}

// Wakes once for every batch of queued messages and writes them one after another; each has
// kWriteTimeout from the moment it is taken from the queue.
awaitable<void> Session::writer() {
    auto self = shared_from_this();
    auto wake = make_waiter();
    while (!ended) {
        auto next = queue->try_take();
        if (!next) {
            queue->on_message(wake->trigger());
            co_await wake->wait();
            if (queue->closed() && !(next = queue->try_take())) break;
            continue;
        }
        boost::system::error_code ec;
        start_writing();
        if (next->close_code != 0) {
            auto reason = close_with(next->close_code, next->close_reason);
            co_await ws.async_close(reason, asio::redirect_error(use_awaitable, ec));
            writing = false;
            break;  // the socket is closing: nothing more can be written
        }
        ws.text(true);
        co_await ws.async_write(asio::buffer(*next->text), asio::redirect_error(use_awaitable, ec));
        writing = false;
        if (stalled || ec) {
            // Failed: give up on this client; its read loop ends the connection.
            beast::get_lowest_layer(ws).cancel();
            break;
        }
    }
    queue->close();
}

awaitable<void> Session::forwarder(std::unique_ptr<BroadcastChannel::Receiver> receiver,
                                   std::string (realtime::WsHooks::*fresh_state)()) {
    auto self = shared_from_this();
    auto wake = make_waiter();
    bool stale = false;
    realtime::SharedText pending;  // found the queue full: sent once there is room, not dropped
    while (!ended) {
        if (stale || pending) {
            queue->on_room(wake->trigger());
            co_await wake->wait();
            if (ended || queue->closed()) break;
        }
        if (stale) {
            // The screen missed texts: hand it the whole state again.
            receiver->skip_lost();  // the fresh state covers them: no second refresh for one loss
            auto work = [h = endpoint.config.hooks, fresh_state] { return ((*h).*fresh_state)(); };
            auto fresh = co_await blocking(work);
            auto put = queue->try_put_text(std::move(fresh));
            if (put == OutgoingQueue::Put::Closed) break;
            if (put == OutgoingQueue::Put::Full) continue;
            stale = false;
        }
        if (pending) {
            auto put = queue->try_put(OutMessage::of_text(pending));
            if (put == OutgoingQueue::Put::Closed) break;
            if (put == OutgoingQueue::Put::Full) continue;
            pending = nullptr;
        }
        auto got = receiver->try_recv();
        if (got.kind == BroadcastChannel::Received::Kind::Empty) {
            receiver->on_ready(wake->trigger());
            co_await wake->wait();
            continue;
        }
        if (got.kind == BroadcastChannel::Received::Kind::Lagged) {
            stale = true;
            continue;
        }
        auto put = queue->try_put(OutMessage::of_text(got.text));
        if (put == OutgoingQueue::Put::Closed) break;
        if (put == OutgoingQueue::Put::Full) pending = std::move(got.text);
    }
}

awaitable<void> Session::kick_listener(std::unique_ptr<BroadcastChannel::Receiver> receiver) {
    auto self = shared_from_this();
    auto wake = make_waiter();
    while (!ended) {
        auto got = receiver->try_recv();
        if (got.kind == BroadcastChannel::Received::Kind::Empty) {
            receiver->on_ready(wake->trigger());
            co_await wake->wait();
            continue;
        }
        if (got.kind == BroadcastChannel::Received::Kind::Lagged) break;
        if (*got.text == connection.connection_id) {
            queue->try_put(OutMessage::close(4001, "Kicked by admin"));
            break;
        }
    }
}

awaitable<void> Session::run(beast::http::request<beast::http::string_body> request,
                             std::shared_ptr<realtime::WsAdmission> admission) {
    auto self = shared_from_this();
    boost::system::error_code ec;
    websocket::stream_base::timeout timeouts{std::chrono::seconds(30), kSilenceLimit, true};
    ws.set_option(timeouts);
    co_await ws.async_accept(request, asio::redirect_error(use_awaitable, ec));
    if (ec) co_return;

    if (!admission->accepted) {
        asio::steady_timer t(strand, kRefusalFlush);
        auto reason = close_with(4401, "unauthorized");
        boost::system::error_code timer_ec;
        auto closing = ws.async_close(reason, asio::redirect_error(use_awaitable, ec)) ||
                       t.async_wait(asio::redirect_error(use_awaitable, timer_ec));
        co_await std::move(closing);
        beast::get_lowest_layer(ws).close();
        co_return;
    }

    auto hooks = endpoint.config.hooks;
    auto queue_ptr = queue;
    std::vector<std::string> first;
    try {
        auto work = [hooks, admission, queue_ptr, &first] {
            auto c = hooks->connect(*admission, first);
            c.queue = queue_ptr;
            return c;
        };
        connection = co_await blocking(work);
    } catch (const std::exception&) {
        beast::get_lowest_layer(ws).close();
        co_return;
    }
    for (const auto& m : first) co_await write_direct(m);

    auto events = endpoint.config.events->subscribe();
    auto greeting = co_await first_state(&realtime::WsHooks::greeting_state, &realtime::WsHooks::fresh_state);
    co_await write_direct(greeting);

    std::unique_ptr<BroadcastChannel::Receiver> board;
    if (endpoint.config.board_events) {
        board = endpoint.config.board_events->subscribe();
        auto board_greeting = co_await first_state(&realtime::WsHooks::board_state, &realtime::WsHooks::board_state);
        co_await write_direct(board_greeting);
    }

    asio::co_spawn(strand, writer(), asio::detached);
    asio::co_spawn(strand, forwarder(std::move(events), &realtime::WsHooks::fresh_state), asio::detached);
    if (board) asio::co_spawn(strand, forwarder(std::move(board), &realtime::WsHooks::board_state), asio::detached);
    asio::co_spawn(strand, kick_listener(endpoint.config.kicks->subscribe()), asio::detached);

    auto& large_inputs = endpoint.runtime.impl().large_inputs;
    for (;;) {
        // Read straight into the text handed to the hooks: a message up to the frame limit is
        // held once, not copied.
        std::string text;
        auto buffer = asio::dynamic_buffer(text);
        co_await ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
        if (ec) break;
        if (!ws.got_text()) continue;
        net::LargeInputGate::Pass large;
        if (text.size() > net::kLargeInputBytes) large = co_await large_inputs.enter();
        auto conn = connection;
        // Shared, not copied, into the task: the pool gets its own copy of the closure.
        auto message = std::make_shared<const std::string>(std::move(text));
        try {
            auto work = [hooks, conn, message] {
                hooks->message(conn, *message);
                return 0;
            };
            co_await blocking(work);
        } catch (const std::exception&) {
            // A handler that failed is the handler's business; the connection goes on.
        }
    }

    ended = true;
    queue->close();
    watchdog.cancel();
    for (auto& w : waiters) w->cancel();
    auto conn = connection;
    try {
        auto work = [hooks, conn] {
            hooks->disconnect(conn);
            return 0;
        };
        co_await blocking(work);
    } catch (const std::exception&) {
    }
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws).close();
}

}  // namespace

std::shared_ptr<net::UpgradeAcceptor> make_ws_endpoint(net::Runtime& runtime, WsEndpointConfig config) {
    return std::make_shared<Endpoint>(runtime, std::move(config));
}

}  // namespace orvane::host::ws
