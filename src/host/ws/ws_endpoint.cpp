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

websocket::close_reason close_with(std::uint16_t code, std::string_view reason) {
    websocket::close_reason cr;
    cr.code = code;
    cr.reason = std::string(reason);
    return cr;
}

// Each I/O thread runs one io_context of its own, so a connection's tasks, all on that context,
// never run at once: no strand is needed to keep them apart.
using Executor = asio::io_context::executor_type;
// The socket is bound to that context's executor type rather than a type-erased one, and is used
// bare: the WebSocket layer's own timeouts and the writer's watchdog are the only timers it needs.
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Stream = websocket::stream<Socket>;

// Closes or cancels the socket; an error there leaves nothing more to do.
void close_now(Stream& ws) {
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws).close(ignored);
}
void cancel_io(Stream& ws) {
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws).cancel(ignored);
}

// A one-shot wake-up for a coroutine on an I/O thread, safe to fire from any thread after the
// waiting coroutine is gone. Fired on that thread itself (a relay waking a forwarder), it wakes
// without a trip through another thread.
class Wakeup {
public:
    explicit Wakeup(Executor ex) : ex_(ex), state_(std::make_shared<State>(ex)) {}
    std::function<void()> trigger() {
        std::weak_ptr<State> weak = state_;
        return [weak, ex = ex_] {
            asio::dispatch(ex, [weak] {
                if (auto s = weak.lock()) s->fire();
            });
        };
    }
    // On the coroutine's own thread.
    void fire() { state_->fire(); }
    awaitable<void> wait() {
        if (!std::exchange(state_->fired, false)) {
            state_->timer.expires_at(asio::steady_timer::time_point::max());
            boost::system::error_code ec;
            co_await state_->timer.async_wait(asio::redirect_error(use_awaitable, ec));
            state_->fired = false;
        }
    }
    void cancel() { state_->fire(); }

private:
    struct State {
        explicit State(Executor ex) : timer(ex) {}
        // Remembered: a wake-up that comes before wait() is not lost.
        void fire() {
            fired = true;
            timer.cancel();
        }
        asio::steady_timer timer;
        bool fired = false;
    };
    Executor ex_;
    std::shared_ptr<State> state_;
};

// The forwarders of one I/O thread that have caught up with a channel wait here rather than each
// on the channel: a text wakes the thread once, and goes from here straight into the queue of
// every socket that is caught up, so it costs such a socket its queue push and nothing more.
// A forwarder that falls out of step (queue full or closed, the relay itself behind) is woken and
// goes on by itself with its own receiver, lag resync included, until it catches up again.
class Relay : public std::enable_shared_from_this<Relay> {
public:
    struct Follower {
        BroadcastChannel::Receiver* receiver;
        OutgoingQueue* queue;
        Wakeup* wake;
        realtime::SharedText handed;  // taken from the channel but refused by a full queue
    };

    Relay(Executor ex, std::shared_ptr<BroadcastChannel> channel) : ex_(ex), channel_(std::move(channel)) {}

    // Everything below runs on the relay's own I/O thread. The relay listens while at least one
    // forwarder of its thread uses it.
    void join() {
        if (members_++ > 0) return;
        receiver_ = channel_->subscribe();
        arm();
    }
    void leave() {
        if (--members_ > 0) return;
        idle_.clear();
        receiver_.reset();
    }
    // Takes a forwarder whose own receiver has just found nothing to read. False when the relay
    // has already taken texts the forwarder has not; it then waits on the channel itself.
    bool follow(Follower& f) {
        if (!receiver_ || receiver_->position() > f.receiver->position()) return false;
        idle_.push_back(&f);
        return true;
    }
    void unfollow(Follower& f) { std::erase(idle_, &f); }

private:
    void arm() {
        receiver_->on_ready([weak = weak_from_this(), ex = ex_] {
            asio::post(ex, [weak] {
                if (auto relay = weak.lock()) relay->pump();
            });
        });
    }
    void pump() {
        if (!receiver_) return;
        for (;;) {
            auto got = receiver_->try_recv();
            if (got.kind == BroadcastChannel::Received::Kind::Empty) return arm();
            if (got.kind == BroadcastChannel::Received::Kind::Lagged) {
                // Every follower is as far behind: each resyncs through its own receiver.
                for (auto* f : std::exchange(idle_, {})) f->wake->fire();
                continue;
            }
            deliver(receiver_->position() - 1, got.text);
        }
    }
    void deliver(std::uint64_t number, const realtime::SharedText& text) {
        std::size_t kept = 0;
        for (auto* f : idle_) {
            const auto at = f->receiver->position();
            if (at > number) {  // took it itself before it followed
                idle_[kept++] = f;
                continue;
            }
            if (at < number) {  // missed one: catches up by itself
                f->wake->fire();
                continue;
            }
            auto put = f->queue->try_put(OutMessage::of_text(text));
            f->receiver->passed(number);
            if (put == OutgoingQueue::Put::Ok) {
                idle_[kept++] = f;
                continue;
            }
            if (put == OutgoingQueue::Put::Full) f->handed = text;
            f->wake->fire();
        }
        idle_.resize(kept);
    }

    Executor ex_;
    std::shared_ptr<BroadcastChannel> channel_;
    std::unique_ptr<BroadcastChannel::Receiver> receiver_;
    std::size_t members_ = 0;
    std::vector<Follower*> idle_;
};

struct Endpoint;

struct Session : std::enable_shared_from_this<Session> {
    Endpoint& endpoint;
    Executor strand;  // the connection's I/O thread
    std::size_t thread_index;  // which of them, for its relays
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

    Session(Endpoint& e, Executor s, std::size_t index, Socket socket)
        : endpoint(e), strand(s), thread_index(index), ws(std::move(socket)), watchdog(s) {}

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
            cancel_io(self->ws);
        });
    }

    std::shared_ptr<Wakeup> make_waiter() {
        auto w = std::make_shared<Wakeup>(strand);
        waiters.push_back(w);
        return w;
    }

    awaitable<void> run(beast::http::request<beast::http::string_body> request,
                        std::shared_ptr<realtime::WsAdmission> admission);
    // The writer. It runs on the connection's thread and is started again by the message that
    // reaches its idle queue, so a message put there on this thread (a relay's delivery) is
    // written at once, with no coroutine or timer between the push and the write.
    bool writer_busy = false;  // a write or the close is in flight
    bool writer_done = false;
    void start_writer();
    void write_next();
    void write(OutMessage message);
    void finish_writer();
    // Copies a channel's texts into the queue, waiting for room when it is full; after a lag,
    // once there is room, queues `fresh` (the whole state again) and goes on.
    awaitable<void> forwarder(std::unique_ptr<BroadcastChannel::Receiver> receiver, std::shared_ptr<Relay> relay,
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
    // Per I/O thread, one relay of the events channel and one of the board channel.
    std::vector<std::shared_ptr<Relay>> event_relays, board_relays;

    Endpoint(net::Runtime& rt, WsEndpointConfig c) : runtime(rt), config(std::move(c)) {
        for (auto& context : runtime.impl().contexts) {
            event_relays.push_back(std::make_shared<Relay>(context->get_executor(), config.events));
            if (config.board_events)
                board_relays.push_back(std::make_shared<Relay>(context->get_executor(), config.board_events));
        }
    }

    void accept(tcp::socket socket, beast::http::request<beast::http::string_body> request,
                std::shared_ptr<http::UpgradeToken> token) override {
        auto admission = std::dynamic_pointer_cast<realtime::WsAdmission>(token);
        if (!admission) return;
        auto& io = runtime.impl().next_io();
        const auto& contexts = runtime.impl().contexts;
        std::size_t index = 0;
        while (index + 1 < contexts.size() && contexts[index].get() != &io) ++index;
        auto strand = io.get_executor();
        // Re-bind the socket to the connection's I/O thread, where all of its tasks run.
        auto proto = socket.local_endpoint().protocol();
        auto fd = socket.release();
        Socket bound(strand, proto, fd);
        auto session = std::make_shared<Session>(*this, strand, index, std::move(bound));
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

// Writes the queued messages one after another; each has kWriteTimeout from the moment it is
// taken from the queue.
void Session::start_writer() {
    std::weak_ptr<Session> weak = shared_from_this();
    queue->set_message_waker([weak, ex = strand] {
        asio::dispatch(ex, [weak] {
            if (auto s = weak.lock()) s->write_next();
        });
    });
    write_next();
}

void Session::write_next() {
    if (writer_busy || writer_done) return;
    for (;;) {
        if (ended) return finish_writer();
        auto next = queue->try_take();
        if (next) return write(std::move(*next));
        if (queue->closed()) return finish_writer();
        if (queue->arm_message()) return;  // the next message starts it again
    }
}

void Session::write(OutMessage message) {
    writer_busy = true;
    start_writing();
    if (message.close_code != 0) {
        auto reason = close_with(message.close_code, message.close_reason);
        ws.async_close(reason, [self = shared_from_this()](const boost::system::error_code&) {
            self->writing = false;
            self->writer_busy = false;
            self->finish_writer();  // the socket is closing: nothing more can be written
        });
        return;
    }
    ws.text(true);
    const auto buffer = asio::buffer(*message.text);
    ws.async_write(buffer, [self = shared_from_this(), text = std::move(message.text)](const boost::system::error_code& ec,
                                                                                        std::size_t) {
        self->writing = false;
        self->writer_busy = false;
        if (self->stalled || ec) {
            // Failed: give up on this client; its read loop ends the connection.
            cancel_io(self->ws);
            return self->finish_writer();
        }
        self->write_next();
    });
}

void Session::finish_writer() {
    if (std::exchange(writer_done, true)) return;
    queue->close();
}

awaitable<void> Session::forwarder(std::unique_ptr<BroadcastChannel::Receiver> receiver, std::shared_ptr<Relay> relay,
                                   std::string (realtime::WsHooks::*fresh_state)()) {
    auto self = shared_from_this();
    auto wake = make_waiter();
    bool stale = false;
    realtime::SharedText pending;  // found the queue full: sent once there is room, not dropped
    Relay::Follower follower{receiver.get(), queue.get(), wake.get(), nullptr};
    // However the forwarder ends (the session's end, or its frame dropped at shutdown), the
    // relay lets go of it first.
    struct Membership {
        Relay& relay;
        Relay::Follower& follower;
        explicit Membership(Relay& r, Relay::Follower& f) : relay(r), follower(f) { relay.join(); }
        ~Membership() {
            relay.unfollow(follower);
            relay.leave();
        }
    } membership{*relay, follower};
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
            if (relay->follow(follower)) {
                co_await wake->wait();
                relay->unfollow(follower);
                pending = std::exchange(follower.handed, nullptr);
                if (queue->closed()) break;
            } else {
                receiver->on_ready(wake->trigger());
                co_await wake->wait();
            }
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
        close_now(ws);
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
        close_now(ws);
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

    start_writer();
    asio::co_spawn(strand, forwarder(std::move(events), endpoint.event_relays[thread_index], &realtime::WsHooks::fresh_state),
                   asio::detached);
    if (board)
        asio::co_spawn(strand,
                       forwarder(std::move(board), endpoint.board_relays[thread_index], &realtime::WsHooks::board_state),
                       asio::detached);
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
    beast::get_lowest_layer(ws).shutdown(tcp::socket::shutdown_both, ignored);
    close_now(ws);
}

}  // namespace

std::shared_ptr<net::UpgradeAcceptor> make_ws_endpoint(net::Runtime& runtime, WsEndpointConfig config) {
    return std::make_shared<Endpoint>(runtime, std::move(config));
}

}  // namespace orvane::host::ws
