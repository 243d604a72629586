#include "host/net/http_server.hpp"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <set>

#include "host/http/framing.hpp"
#include "host/http/json_body.hpp"
#include "host/net/blocking.hpp"
#include "host/net/runtime_impl.hpp"
#include "host/net/response_head.hpp"
#include "host/net/upgrade.hpp"
#include "infrastructure/logging/tracing.hpp"
#include "infrastructure/platform/process_resources.hpp"

namespace orvane::host::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

namespace {
constexpr auto kProgressTimeout = std::chrono::seconds(60);  // silence allowed inside one exchange
constexpr std::size_t kHeaderLimit = 64 * 1024;
constexpr std::size_t kFirstRead = 4096;  // bytes asked for while waiting for a request to begin
// When accept finds no descriptor left, it waits this long before trying again instead of
// spinning, and each time closes this many of the connections that have been waiting longest
// for request headers, so that new clients get in.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
constexpr std::size_t kShedPerPause = 16;
// Descriptors kept out of reach of HTTP connections, for the database, the log, uploads and
// WebSocket screens: this many, or a quarter of what is free when that is less.
constexpr std::uint64_t kDescriptorReserve = 64;

// How many HTTP connections fit beside what the process holds when it starts serving.
std::size_t connection_cap() {
    auto soft = infra::platform::open_file_limit().soft;
    auto held = infra::platform::open_descriptors();
    if (soft == 0 || soft <= held) return std::numeric_limits<std::size_t>::max();  // unknown: rely on accept errors
    auto spare = soft - held;
    return static_cast<std::size_t>(spare - std::min(kDescriptorReserve, spare / 4));
}

using SteadyTime = std::chrono::steady_clock::time_point;

// Each I/O context has exactly one thread, so a connection's tasks, and what is posted to its
// context, never run at once: no strand is needed to keep them apart.
struct Connection {
    asio::io_context::executor_type executor;
    beast::tcp_stream* stream = nullptr;
    // Changed by the connection at every request and read by the rare shedding and shutdown
    // passes, so atomic rather than under the server's lock.
    std::atomic<bool> idle{true};                          // waiting for the complete headers of its next request
    std::atomic<SteadyTime::rep> waiting_since;            // since when it has been idle
    explicit Connection(asio::io_context::executor_type ex)
        : executor(std::move(ex)), waiting_since(std::chrono::steady_clock::now().time_since_epoch().count()) {}
};

std::shared_ptr<spdlog::logger> net_log() { return infra::logging::logger("orvane_server::net"); }

// Accept errors that mean the process or the system is out of descriptors or buffers.
bool out_of_resources(const boost::system::error_code& ec) {
    if (ec.category() != asio::error::get_system_category()) return false;
    int e = ec.value();
    return e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM;
}

// A body that cannot be read for what it says, as opposed to a peer that went away.
bool malformed_body(const beast::error_code& ec) {
    if (ec.category() != bhttp::make_error_code(bhttp::error::bad_chunk).category()) return false;
    return ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message &&
           ec != bhttp::error::need_more && ec != bhttp::error::body_limit;
}

std::string random_suffix() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(rng()));
    return buf;
}

constexpr std::string_view kSpoolPrefix = "upload-";
constexpr std::string_view kSpoolSuffix = ".part";

// Removes the upload's temporary file however the exchange ends.
struct TempFile {
    std::filesystem::path path;
    ~TempFile() {
        if (!path.empty()) {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    }
};

http::PeerAddr peer_of(const tcp::socket& socket) {
    http::PeerAddr peer;
    boost::system::error_code ec;
    auto ep = socket.remote_endpoint(ec);
    if (ec) return peer;
    auto addr = ep.address();
    if (addr.is_v6() && addr.to_v6().is_v4_mapped())
        addr = asio::ip::make_address_v4(asio::ip::v4_mapped, addr.to_v6());
    peer.ip = addr.to_string();
    peer.port = ep.port();
    return peer;
}

// Sends what the socket takes without waiting; the bytes sent. An error sends nothing here and
// is met again, and reported, by the asynchronous write of the rest.
std::size_t send_now(tcp::socket& socket, const std::array<asio::const_buffer, 2>& pieces) {
    iovec parts[2];
    for (std::size_t i = 0; i < 2; ++i)
        parts[i] = {const_cast<void*>(pieces[i].data()), pieces[i].size()};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = pieces[1].size() > 0 ? 2 : 1;
    ssize_t n;
    do {
        n = ::sendmsg(socket.native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// A file body as a body source: `length` bytes from `offset`, read with pread.
class FileRangeSource final : public http::BodySource {
public:
    explicit FileRangeSource(http::FileBody file) : file_(std::move(file)) {}
    std::uint64_t length() const override { return file_.length; }
    std::optional<std::size_t> read(char* out, std::size_t capacity) override {
        if (!file_.fd || done_ >= file_.length) return std::nullopt;
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, file_.length - done_));
        ssize_t n;
        do {
            n = ::pread(file_.fd->get(), out, want, static_cast<off_t>(file_.offset + done_));
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return std::nullopt;  // the file shrank or failed
        done_ += static_cast<std::uint64_t>(n);
        return static_cast<std::size_t>(n);
    }

private:
    http::FileBody file_;
    std::uint64_t done_ = 0;
};

}  // namespace

struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
    Runtime& runtime;
    std::shared_ptr<const http::Router> router;
    std::filesystem::path upload_dir;
    ConnectionTimeouts timeouts;
    std::size_t max_connections = std::numeric_limits<std::size_t>::max();
    std::shared_ptr<UpgradeAcceptor> upgrade;
    std::unique_ptr<tcp::acceptor> acceptor;

    std::mutex mu;
    std::set<std::shared_ptr<Connection>> connections;
    std::atomic<bool> stopping{false};  // set under mu
    std::function<void()> drained;

    Impl(Runtime& rt, std::shared_ptr<const http::Router> r, std::filesystem::path dir, ConnectionTimeouts t)
        : runtime(rt), router(std::move(r)), upload_dir(std::move(dir)), timeouts(t) {}

    asio::io_context& io() { return runtime.impl().io; }

    void forget(const std::shared_ptr<Connection>& c) {
        std::function<void()> done;
        {
            std::lock_guard lock(mu);
            connections.erase(c);
            if (stopping && connections.empty() && drained) done = std::exchange(drained, nullptr);
        }
        if (done) done();
    }

    std::size_t open_connections() {
        std::lock_guard lock(mu);
        return connections.size();
    }

    bool is_stopping() const { return stopping.load(); }

    void set_idle(const std::shared_ptr<Connection>& c, bool idle) {
        if (idle) c->waiting_since = std::chrono::steady_clock::now().time_since_epoch().count();
        c->idle = idle;
    }

    // Closes up to `count` of the connections that have waited longest for request headers;
    // the number asked to close.
    std::size_t shed_waiting(std::size_t count) {
        std::vector<std::shared_ptr<Connection>> waiting;
        {
            std::lock_guard lock(mu);
            for (const auto& c : connections)
                if (c->idle && c->stream) waiting.push_back(c);
        }
        count = std::min(count, waiting.size());
        std::partial_sort(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(count), waiting.end(),
                          [](const auto& a, const auto& b) { return a->waiting_since.load() < b->waiting_since.load(); });
        auto self = shared_from_this();
        for (std::size_t i = 0; i < count; ++i) {
            asio::post(waiting[i]->executor, [self, c = waiting[i]] {
                std::lock_guard lock(self->mu);
                if (c->stream && c->idle) c->stream->socket().cancel();
            });
        }
        return count;
    }

    awaitable<void> accept_loop() {
        auto self = shared_from_this();
        asio::steady_timer pause(io());
        std::optional<SteadyTime> starved_since;  // the current episode without descriptors
        std::size_t shed_in_episode = 0;
        for (;;) {
            // Why no connection can be taken now: empty while there are descriptors to spare.
            std::string starving;
            auto executor = runtime.impl().next_io().get_executor();
            tcp::socket socket(executor);
            if (auto open = open_connections(); open >= max_connections) {
                starving = "открыто соединений: " + std::to_string(open);
            } else {
                boost::system::error_code ec;
                socket = co_await acceptor->async_accept(executor, asio::redirect_error(use_awaitable, ec));
                if (ec == asio::error::operation_aborted || !acceptor->is_open()) co_return;
                if (ec && !out_of_resources(ec)) continue;  // this one connection failed; the next may not
                if (ec) starving = ec.message();
            }
            if (!starving.empty()) {
                if (!starved_since) {
                    starved_since = std::chrono::steady_clock::now();
                    shed_in_episode = 0;
                    net_log()->warn("новые подключения не принимаются ({}): закрываю самые старые соединения, "
                                    "не приславшие заголовки запроса",
                                    starving);
                }
                shed_in_episode += shed_waiting(kShedPerPause);
                pause.expires_after(kAcceptPause);
                boost::system::error_code waited;
                co_await pause.async_wait(asio::redirect_error(use_awaitable, waited));
                if (!acceptor->is_open()) co_return;
                continue;
            }
            if (starved_since) {
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                *starved_since);
                net_log()->info("подключения снова принимаются через {} мс; закрыто ожидавших соединений: {}",
                                ms.count(), shed_in_episode);
                starved_since.reset();
            }
            auto conn = std::make_shared<Connection>(executor);
            {
                std::lock_guard lock(mu);
                if (stopping) continue;
                connections.insert(conn);
            }
            asio::co_spawn(executor, session(std::move(socket), conn), asio::detached);
        }
    }

    static http::HttpResponse handler_failed(const std::exception& e) {
        nlohmann::json body = {{"error", "blocking_task_failed"}, {"message", e.what()}};
        return http::json_response(500, body);
    }

    // The answer a handler deferred, awaited without holding this thread. Not a coroutine, and
    // the pointer taken by reference: GCC 12 may destroy a temporary of a co_await expression
    // twice (see blocking.hpp).
    static awaitable<http::HttpResponse> await_deferred(const std::shared_ptr<http::Deferred>& deferred) {
        return asio::async_initiate<decltype(use_awaitable), void(http::HttpResponse)>(
            [deferred](auto handler) {
                using H = decltype(handler);
                auto shared = std::make_shared<std::optional<H>>(std::move(handler));
                deferred->start([shared](http::HttpResponse res) {
                    if (!*shared) return;
                    auto h = std::move(**shared);
                    shared->reset();
                    auto ex = asio::get_associated_executor(h);
                    asio::dispatch(ex, [h = std::move(h), res = std::move(res)]() mutable { std::move(h)(std::move(res)); });
                });
            },
            use_awaitable);
    }

    awaitable<http::HttpResponse> run_handler(http::HttpRequest& req, const http::Router::Plan& plan) {
        try {
            auto work = [router = router, &req, &plan] { return router->handle(req, plan); };
            co_return co_await run_blocking(runtime.impl().pool, work);
        } catch (const std::exception& e) {
            co_return handler_failed(e);
        }
    }

    // Inline and asynchronous routes answer on this worker thread; a route that finds it must
    // block after all is handled again, whole, on the pool.
    awaitable<http::HttpResponse> answer(http::HttpRequest& req, const http::Router::Plan& plan) {
        if (plan.mode != http::HandlerMode::Blocking) {
            std::optional<http::HttpResponse> res;
            req.on_worker = true;
            try {
                res = router->handle(req, plan);
            } catch (const std::exception& e) {
                res = handler_failed(e);
            }
            req.on_worker = false;
            if (!req.needs_pool) co_return std::move(*res);
            req.needs_pool = false;
        }
        co_return co_await run_handler(req, plan);
    }

    // False when the answer could not be sent whole and the connection must close.
    // `head_buffer` is the connection's own, kept for its next answer.
    awaitable<bool> write_response(beast::tcp_stream& stream, std::string& head_buffer, const http::HttpResponse& res,
                                   unsigned version, bool keep_alive, bool head) {
        bool bodiless = res.status < 200 || res.status == 204 || res.status == 304;
        if ((res.file_body || res.source_body) && !head && !bodiless) co_return co_await write_file_response(stream, res, version, keep_alive);
        auto body = res.body_view();
        // The head in one buffer and the body beside it: one gather write.
        head_buffer.clear();
        if (append_response_head(head_buffer, res, version, keep_alive, bodiless)) {
            std::array<asio::const_buffer, 2> pieces{asio::buffer(head_buffer), asio::const_buffer{}};
            if (!head && !bodiless) pieces[1] = asio::buffer(body.data(), body.size());
            // Most answers fit the socket's send buffer and are sent at once, without arming a
            // timer or a pass through the scheduler; what does not fit goes the asynchronous way.
            const auto sent = send_now(stream.socket(), pieces);
            if (sent == asio::buffer_size(pieces)) co_return true;
            beast::buffers_suffix<std::array<asio::const_buffer, 2>> rest(pieces);
            rest.consume(sent);
            stream.expires_after(kProgressTimeout);
            co_await asio::async_write(stream, rest, use_awaitable);
            co_return true;
        }
        bhttp::response<bhttp::span_body<const char>> out;
        out.version(version);
        out.result(res.status);
        for (const auto& f : res.headers.fields()) out.insert(f.name, f.value);
        if (!head && !bodiless) out.body() = boost::span<const char>(body.data(), body.size());
        if (!bodiless) out.content_length(res.body_size());
        out.keep_alive(keep_alive);
        stream.expires_after(kProgressTimeout);
        co_await bhttp::async_write(stream, out, use_awaitable);
        co_return true;
    }

    // Pieces of file bodies, kept for the next answer: one allocated per answer is left behind in
    // the allocator's per-thread arenas, and a client fetching a file in 1 MiB ranges makes
    // thousands of answers.
    static constexpr std::size_t kSparePieces = 32;
    std::mutex pieces_mu;
    std::vector<std::shared_ptr<std::vector<char>>> spare_pieces;

    std::shared_ptr<std::vector<char>> take_piece(std::size_t size) {
        std::lock_guard lock(pieces_mu);
        if (spare_pieces.empty()) return std::make_shared<std::vector<char>>(size);
        auto piece = std::move(spare_pieces.back());
        spare_pieces.pop_back();
        return piece;
    }
    void give_back(std::shared_ptr<std::vector<char>> piece) {
        std::lock_guard lock(pieces_mu);
        if (spare_pieces.size() < kSparePieces) spare_pieces.push_back(std::move(piece));
    }

    // The header, then the body in pieces; each piece is read on the blocking pool.
    awaitable<bool> write_file_response(beast::tcp_stream& stream, const http::HttpResponse& res, unsigned version,
                                        bool keep_alive) {
        constexpr std::size_t kPiece = 256 * 1024;
        std::shared_ptr<http::BodySource> source = res.source_body;
        if (!source) source = std::make_shared<FileRangeSource>(*res.file_body);
        const std::uint64_t length = source->length();
        bhttp::response<bhttp::empty_body> out;
        out.version(version);
        out.result(res.status);
        for (const auto& f : res.headers.fields()) out.insert(f.name, f.value);
        out.content_length(length);
        out.keep_alive(keep_alive);
        bhttp::response_serializer<bhttp::empty_body> serializer{out};
        stream.expires_after(kProgressTimeout);
        co_await bhttp::async_write_header(stream, serializer, use_awaitable);

        struct Lent {
            Impl& impl;
            std::shared_ptr<std::vector<char>> piece;
            ~Lent() { impl.give_back(std::move(piece)); }
        } lent{*this, take_piece(kPiece)};
        auto piece = lent.piece;
        std::uint64_t sent = 0;
        while (sent < length) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length - sent));
            auto read = [piece, source, want]() -> std::optional<std::size_t> {
                try {
                    return source->read(piece->data(), want);
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            };
            auto got = co_await run_blocking(runtime.impl().pool, read);
            // The body failed or ended early: the promised length cannot be kept.
            if (!got || *got == 0 || *got > want) co_return false;
            stream.expires_after(kProgressTimeout);
            co_await asio::async_write(stream, asio::buffer(piece->data(), *got), use_awaitable);
            sent += *got;
        }
        co_return true;
    }

    template <class Parser>
    awaitable<beast::error_code> read_body(beast::tcp_stream& stream, beast::flat_buffer& buffer, Parser& parser) {
        beast::error_code ec;
        while (!parser.is_done()) {
            stream.expires_after(kProgressTimeout);
            co_await bhttp::async_read_some(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
            if (ec) break;
        }
        co_return ec;
    }

    // A chunked body whose framing does not parse (a chunk size that overflows, say).
    awaitable<void> refuse_body(beast::tcp_stream& stream, std::string& head_buffer, unsigned version) {
        auto bad = http::HttpResponse::text(400, "Bad Request: malformed chunked body");
        try {
            co_await write_response(stream, head_buffer, bad, version, false, false);
        } catch (const std::exception&) {
            // The peer is gone; the connection closes all the same.
        }
    }

    // After refusing a body it did not read, the server stops sending and reads what the client
    // is still sending for a while, so the client gets to read the refusal instead of a reset.
    awaitable<void> drain(beast::tcp_stream& stream) {
        constexpr std::size_t kDrainCap = 64u << 20;
        constexpr auto kDrainTime = std::chrono::seconds(5);
        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        std::vector<char> scratch(64 * 1024);
        std::size_t total = 0;
        auto deadline = std::chrono::steady_clock::now() + kDrainTime;
        while (!ec && total < kDrainCap && std::chrono::steady_clock::now() < deadline) {
            stream.expires_at(deadline);
            total += co_await stream.async_read_some(asio::buffer(scratch), asio::redirect_error(use_awaitable, ec));
        }
    }

    awaitable<void> session(tcp::socket socket, std::shared_ptr<Connection> conn) {
        auto self = shared_from_this();
        auto peer = peer_of(socket);
        beast::tcp_stream stream(std::move(socket));
        conn->stream = &stream;
        beast::flat_buffer buffer;
        std::string head_buffer;
        bool handed_over = false;
        bool drain_unread_body = false;
        try {
            for (;;) {
                if (is_stopping()) break;
                set_idle(conn, true);
                bhttp::request_parser<bhttp::empty_body> header_parser;
                header_parser.header_limit(kHeaderLimit);
                header_parser.body_limit(boost::none);
                beast::error_code ec;
                // An idle connection may wait long for its next request; once a request has
                // begun (or was already buffered behind the previous one), its headers must
                // be complete within the shorter limit, however slowly they trickle in.
                if (buffer.size() == 0) {
                    stream.expires_after(timeouts.idle);
                    auto n = co_await stream.async_read_some(buffer.prepare(kFirstRead),
                                                             asio::redirect_error(use_awaitable, ec));
                    buffer.commit(n);
                    if (ec) break;
                }
                stream.expires_after(timeouts.headers);
                co_await bhttp::async_read_header(stream, buffer, header_parser, asio::redirect_error(use_awaitable, ec));
                set_idle(conn, false);
                if (ec) {
                    if (ec != bhttp::error::end_of_stream && ec != asio::error::operation_aborted &&
                        ec != beast::error::timeout && ec != asio::error::eof && ec != asio::error::connection_reset) {
                        auto bad = http::HttpResponse::text(400, "Bad Request");
                        co_await write_response(stream, head_buffer, bad, 11, false, false);
                    }
                    break;
                }

                auto& header = header_parser.get();
                http::HttpRequest req;
                req.method = std::string(header.method_string());
                req.target = std::string(header.target());
                auto q = req.target.find('?');
                req.path = req.target.substr(0, q);
                if (q != std::string::npos) req.query = req.target.substr(q + 1);
                if (req.path.empty()) req.path = "/";
                for (const auto& f : header) req.headers.add(std::string(f.name_string()), std::string(f.value()));
                req.peer = peer;
                req.websocket_upgrade = beast::websocket::is_upgrade(header);
                const unsigned version = header.version();
                bool keep_alive = header.keep_alive();
                const bool head = req.method == "HEAD";

                auto framing = http::body_framing(req.headers.get_all("Transfer-Encoding"),
                                                  req.headers.has("Content-Length"));
                if (framing == http::BodyFraming::Invalid || framing == http::BodyFraming::Unsupported) {
                    // The body's length is unknown: answer, close, and never read it as a request.
                    auto refusal = framing == http::BodyFraming::Invalid
                                       ? http::HttpResponse::text(400, "Bad Request: unusable Transfer-Encoding")
                                       : http::HttpResponse::text(501, "Not Implemented: Transfer-Encoding");
                    co_await write_response(stream, head_buffer, refusal, version, false, false);
                    drain_unread_body = true;
                    break;
                }

                const auto plan = router->plan(req.method, req.path);
                const auto limit = plan.body_limit;
                bool has_body = header_parser.content_length().value_or(0) > 0 || header_parser.chunked();
                const auto declared = header_parser.content_length();
                if (has_body && !(declared && *declared > limit)) {
                    auto expect = req.headers.get("Expect");
                    if (expect && http::iequals(*expect, "100-continue")) {
                        bhttp::response<bhttp::empty_body> cont{bhttp::status::continue_, version};
                        co_await bhttp::async_write(stream, cont, use_awaitable);
                    }
                }

                TempFile temp;
                bhttp::request<bhttp::string_body> beast_request;
                // The header was parsed without a limit, so the parser no longer checks a declared
                // length against the route's: refuse it here, before a byte of the body is read.
                if (declared && *declared > limit) {
                    req.body_error = http::BodyError::TooLarge;
                    keep_alive = false;
                    drain_unread_body = true;
                } else if (limit > http::kDefaultBodyLimit && has_body) {
                    bhttp::request_parser<bhttp::file_body> parser{std::move(header_parser)};
                    parser.body_limit(limit);
                    std::error_code mk;
                    std::filesystem::create_directories(upload_dir, mk);
                    temp.path = upload_dir / (std::string(kSpoolPrefix) + random_suffix() + std::string(kSpoolSuffix));
                    beast::error_code fec;
                    parser.get().body().open(temp.path.c_str(), beast::file_mode::write, fec);
                    if (fec) {
                        req.body_error = http::BodyError::ReadFailed;
                        keep_alive = false;
                    } else {
                        auto bec = co_await read_body(stream, buffer, parser);
                        parser.get().body().close();
                        if (bec == bhttp::error::body_limit) {
                            req.body_error = http::BodyError::TooLarge;
                            keep_alive = false;
                        } else if (malformed_body(bec)) {
                            co_await refuse_body(stream, head_buffer, version);
                            drain_unread_body = true;
                            break;
                        } else if (bec) {
                            break;  // the peer went away mid-body
                        }
                        req.body_file = temp.path;
                    }
                } else {
                    bhttp::request_parser<bhttp::string_body> parser{std::move(header_parser)};
                    parser.body_limit(limit);
                    auto bec = co_await read_body(stream, buffer, parser);
                    if (bec == bhttp::error::body_limit) {
                        req.body_error = http::BodyError::TooLarge;
                        keep_alive = false;
                    } else if (malformed_body(bec)) {
                        co_await refuse_body(stream, head_buffer, version);
                        drain_unread_body = true;
                        break;
                    } else if (bec) {
                        break;
                    } else {
                        beast_request = parser.release();
                        req.body = std::move(beast_request.body());
                        beast_request.body().clear();
                    }
                }

                LargeInputGate::Pass large;
                if (req.body.size() > kLargeInputBytes) large = co_await runtime.impl().large_inputs.enter();
                auto res = co_await answer(req, plan);
                large.leave();
                if (res.deferred) {
                    const auto deferred = std::move(res.deferred);
                    auto real = co_await await_deferred(deferred);
                    // The headers the layers put on the placeholder (CORS) go on the real answer.
                    for (const auto& f : res.headers.fields())
                        if (!real.headers.has(f.name)) real.headers.add(f.name, f.value);
                    res = std::move(real);
                }

                if (res.upgrade && req.websocket_upgrade && upgrade && req.body_error == http::BodyError::None) {
                    stream.expires_never();
                    {
                        std::lock_guard lock(mu);
                        conn->stream = nullptr;
                    }
                    handed_over = true;
                    forget(conn);
                    upgrade->accept(stream.release_socket(), std::move(beast_request), std::move(res.upgrade));
                    co_return;
                }
                if (is_stopping()) keep_alive = false;
                bool whole = co_await write_response(stream, head_buffer, res, version, keep_alive, head);
                if (!keep_alive || !whole) break;
            }
        } catch (const std::exception&) {
            // A connection that fails is closed; the server goes on.
        }
        if (!handed_over && drain_unread_body) co_await drain(stream);
        if (!handed_over) {
            beast::error_code ignored;
            stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
            stream.close();
            {
                std::lock_guard lock(mu);
                conn->stream = nullptr;
            }
            forget(conn);
        }
    }
};

void remove_spooled_uploads(const std::filesystem::path& upload_dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> stale;
    for (auto it = std::filesystem::directory_iterator(upload_dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        auto name = it->path().filename().string();
        if (name.starts_with(kSpoolPrefix) && name.ends_with(kSpoolSuffix)) stale.push_back(it->path());
    }
    for (const auto& path : stale) std::filesystem::remove(path, ec);
}

HttpServer::HttpServer(Runtime& runtime, std::shared_ptr<const http::Router> router, std::filesystem::path upload_dir,
                       ConnectionTimeouts timeouts)
    : impl_(std::make_shared<Impl>(runtime, std::move(router), std::move(upload_dir), timeouts)) {}

HttpServer::~HttpServer() = default;

app::Expected<std::uint16_t, std::string> HttpServer::bind(const std::string& host, std::uint16_t port) {
    boost::system::error_code ec;
    tcp::resolver resolver(impl_->io());
    auto results = resolver.resolve(host, std::to_string(port), ec);
    if (ec) return app::fail(ec.message());
    if (results.empty()) return app::fail(std::string("could not resolve to any address"));
    std::string last_error = "could not resolve to any address";
    for (const auto& entry : results) {
        auto acc = std::make_unique<tcp::acceptor>(impl_->io());
        boost::system::error_code e;
        acc->open(entry.endpoint().protocol(), e);
        if (!e) acc->set_option(asio::socket_base::reuse_address(true), e);
        if (!e) acc->bind(entry.endpoint(), e);
        if (!e) acc->listen(asio::socket_base::max_listen_connections, e);
        if (e) {
            last_error = e.message();
            continue;
        }
        auto bound = acc->local_endpoint(e).port();
        impl_->acceptor = std::move(acc);
        return bound;
    }
    return app::fail(last_error);
}

void HttpServer::set_upgrade_acceptor(std::shared_ptr<UpgradeAcceptor> acceptor) { impl_->upgrade = std::move(acceptor); }

void HttpServer::start() {
    impl_->max_connections = connection_cap();
    asio::co_spawn(impl_->acceptor->get_executor(), impl_->accept_loop(), asio::detached);
}

void HttpServer::shutdown(std::function<void()> drained) {
    auto impl = impl_;
    std::vector<std::shared_ptr<Connection>> idle;
    bool done_now = false;
    {
        std::lock_guard lock(impl->mu);
        impl->stopping = true;
        impl->drained = std::move(drained);
        for (const auto& c : impl->connections)
            if (c->idle) idle.push_back(c);
        done_now = impl->connections.empty();
    }
    asio::post(impl->acceptor->get_executor(), [impl] {
        boost::system::error_code ec;
        impl->acceptor->close(ec);
    });
    for (const auto& c : idle) {
        asio::post(c->executor, [impl, c] {
            std::lock_guard lock(impl->mu);
            if (c->stream && c->idle) c->stream->socket().cancel();
        });
    }
    if (done_now) {
        std::function<void()> done;
        {
            std::lock_guard lock(impl->mu);
            done = std::exchange(impl->drained, nullptr);
        }
        if (done) done();
    }
}

}  // namespace orvane::host::net
