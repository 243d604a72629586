/*
 * Runs a scripted HTTP or HTTPS server on a loopback port, with one accepting thread and one
 * worker thread per connection. A worker reads a single request head, records it, finds the
 * handler by path and lets it write raw bytes to the connection. Handlers, recorded requests,
 * workers, descriptors and the stop and release flags share one mutex, which is not held while a
 * handler runs. Shutdown has a fixed order: flag and wake the workers, join the acceptor, join the
 * workers, then close descriptors. The remaining helpers build response heads and make short-lived
 * certificates with the openssl command.
 */
#include "support/module_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace orvane::test {

namespace {

bool iequal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string phrase(unsigned status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Throws on any non-zero status, so certificate making stops at the first failed step instead of
// going on with absent files.
void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

std::optional<std::string> SeenRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (iequal(k, name)) return v;
    return std::nullopt;
}

std::string response_head(unsigned status, const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + phrase(status) + "\r\n";
    for (const auto& [k, v] : headers) out += k + ": " + v + "\r\n";
    return out + "\r\n";
}

std::string refused_url(const std::string& path) {
    // The inner block must end before the address is returned: while that server lives, its port
    // accepts connections.
    std::uint16_t port;
    {
        ModuleServer closing;
        port = closing.port();
    }
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::string TestCertificates::ca_text() const {
    std::ifstream in(ca_pem);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TestCertificates TestCertificates::make(const std::filesystem::path& dir) {
    TestCertificates out{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    const std::string d = dir.string();
    // With -nodes the private keys are written unencrypted, so neither openssl nor the server has
    // to ask for a passphrase.
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    run("openssl req -x509 " + ec + " -keyout '" + d + "/ca.key' -out '" + d +
        "/ca.pem' -days 2 -subj /CN=orvane-test-ca -addext basicConstraints=critical,CA:TRUE "
        "-addext keyUsage=critical,keyCertSign 2>/dev/null");
    run("openssl req " + ec + " -keyout '" + d + "/server.key' -out '" + d + "/server.csr' -subj /CN=127.0.0.1 2>/dev/null");
    {
        std::ofstream ext(dir / "ext.cnf");
        // Clients match an IP address against subjectAltName, not only the common name. The block
        // closes the file, and so flushes it, before the signing command reads it.
        ext << "subjectAltName=IP:127.0.0.1\n";
    }
    run("openssl x509 -req -in '" + d + "/server.csr' -CA '" + d + "/ca.pem' -CAkey '" + d + "/ca.key' -CAcreateserial -out '" +
        d + "/server.pem' -days 2 -extfile '" + d + "/ext.cnf' 2>/dev/null");
    return out;
}

struct ModuleServer::Impl {
    int listener = -1;
    std::uint16_t port = 0;
    SSL_CTX* tls = nullptr;
    std::thread acceptor;
    mutable std::mutex mu;
    std::condition_variable released_cv;
    // Stays true once set, so a handler that stalls after the release goes straight on.
    bool released = false;
    bool stopping = false;
    std::map<std::string, Handler> handlers;
    std::vector<SeenRequest> seen;
    std::vector<std::thread> workers;
    // Descriptors stay open here until the destructor closes them. Workers only shut them down, so
    // a number cannot be reused for another socket while the destructor walks this list.
    std::vector<int> open_fds;

    // Writes through TLS when ssl is set and straight to the socket otherwise. It owns the SSL
    // object but not the descriptor.
    struct Connection final : Responder {
        Impl& server;
        int fd;
        SSL* ssl = nullptr;
        Connection(Impl& s, int f) : server(s), fd(f) {}
        // Runs when serve_connection returns, before the worker shuts the socket down, so the TLS
        // closing message can still be sent.
        ~Connection() override {
            if (ssl) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
        }
        bool write(const std::string& bytes) override {
            // One call may take only part of the bytes, so the loop continues from what was sent.
            // On a plain socket MSG_NOSIGNAL turns a vanished peer into a false result instead of
            // a SIGPIPE.
            std::size_t sent = 0;
            while (sent < bytes.size()) {
                long n = ssl ? SSL_write(ssl, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                             : ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return false;
                sent += static_cast<std::size_t>(n);
            }
            return true;
        }
        long read_some(char* buf, std::size_t n) { return ssl ? SSL_read(ssl, buf, static_cast<int>(n)) : ::recv(fd, buf, n, 0); }
        void stall() override {
            // The wait gives up the mutex, so other connections continue. The flags are set under
            // the same mutex, so a wake-up cannot slip in between the check and the wait.
            std::unique_lock lock(server.mu);
            server.released_cv.wait(lock, [this] { return server.released || server.stopping; });
        }
    };

    void serve_connection(int fd) {
        Connection conn(*this, fd);
        std::string scheme = "http";
        if (tls) {
            unsigned char first = 0;
            // MSG_PEEK leaves the byte in the socket for SSL_accept to read again. 0x16 is the
            // record type that opens a TLS handshake.
            if (::recv(fd, &first, 1, MSG_PEEK) == 1 && first == 0x16) {
                conn.ssl = SSL_new(tls);
                SSL_set_fd(conn.ssl, fd);
                // A failed handshake, for example from a client that rejects the certificate,
                // leaves no entry in seen.
                if (SSL_accept(conn.ssl) <= 0) return;
                scheme = "https";
            } else {
                // Plain HTTP sent to the TLS port: noted, then refused by closing.
                std::lock_guard lock(mu);
                seen.push_back({"http", "", "", "", {}});
                return;
            }
        }
        std::string data;
        char buf[4096];
        // Reads up to the blank line that ends the head. A client that closes before it is not
        // recorded, and body bytes that arrive along with the head are not parsed.
        while (data.find("\r\n\r\n") == std::string::npos) {
            long n = conn.read_some(buf, sizeof buf);
            if (n <= 0) return;
            data.append(buf, static_cast<std::size_t>(n));
        }
        SeenRequest req;
        req.scheme = scheme;
        std::istringstream lines(data.substr(0, data.find("\r\n\r\n")));
        std::string line;
        std::getline(lines, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream first(line);
        first >> req.method >> req.target;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            auto value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            req.headers.emplace_back(line.substr(0, colon), value);
        }
        req.path = req.target;
        if (auto scheme_end = req.path.find("://"); scheme_end != std::string::npos) {
            auto slash = req.path.find('/', scheme_end + 3);
            req.path = slash == std::string::npos ? "/" : req.path.substr(slash);
        }
        req.path = req.path.substr(0, req.path.find('?'));
        Handler handler;
        {
            // The request is recorded before its handler runs, so a test that has an answer will
            // also find the entry. The handler is copied because it runs after the lock is gone
            // and may be replaced meanwhile.
            std::lock_guard lock(mu);
            seen.push_back(req);
            if (auto it = handlers.find(req.path); it != handlers.end()) handler = it->second;
        }
        if (handler) handler(req, conn);
        else conn.write(response_head(404, {{"Content-Length", "0"}, {"Connection", "close"}}));
    }

    void accept_loop() {
        for (;;) {
            int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            // The stop check and the registration share one lock: a new connection is either
            // listed in time for the destructor to shut it down, or closed here.
            std::lock_guard lock(mu);
            if (stopping) {
                if (fd >= 0) ::close(fd);
                return;
            }
            if (fd < 0) continue;
            open_fds.push_back(fd);
            workers.emplace_back([this, fd] {
                serve_connection(fd);
                ::shutdown(fd, SHUT_RDWR);
            });
        }
    }
};

ModuleServer::ModuleServer(const TestCertificates* tls) : impl_(std::make_shared<Impl>()) {
    if (tls) {
        impl_->tls = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_chain_file(impl_->tls, tls->server_pem.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(impl_->tls, tls->server_key.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("test certificate not usable");
    }
    impl_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reports.
    addr.sin_port = 0;
    if (::bind(impl_->listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(impl_->listener, 64) != 0)
        throw std::runtime_error("module server: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&addr), &len);
    impl_->port = ntohs(addr.sin_port);
    // Started last, because the loop needs the finished listener. The raw pointer stays valid
    // since the destructor joins this thread before giving up impl_.
    impl_->acceptor = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

ModuleServer::~ModuleServer() {
    {
        std::lock_guard lock(impl_->mu);
        impl_->stopping = true;
        // Shutting the sockets down ends reads that workers are blocked in, which would otherwise
        // hold up the joins.
        for (int fd : impl_->open_fds) ::shutdown(fd, SHUT_RDWR);
    }
    impl_->released_cv.notify_all();
    ::shutdown(impl_->listener, SHUT_RDWR);
    // Only the acceptor adds workers, so once it has ended the list is final.
    impl_->acceptor.join();
    ::close(impl_->listener);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(impl_->mu);
        // The threads are moved out and joined without the lock, because a worker may still need
        // it to finish.
        workers.swap(impl_->workers);
    }
    for (auto& w : workers) w.join();
    for (int fd : impl_->open_fds) ::close(fd);
    if (impl_->tls) SSL_CTX_free(impl_->tls);
}

std::uint16_t ModuleServer::port() const { return impl_->port; }

std::string ModuleServer::url(const std::string& path) const {
    return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port) + path;
}

void ModuleServer::on(const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mu);
    impl_->handlers[path] = std::move(handler);
}

void ModuleServer::serve(const std::string& path, unsigned status, const std::string& body,
                         const std::vector<std::pair<std::string, std::string>>& headers) {
    // The lambda captures copies, since it is called long after the arguments are gone.
    on(path, [status, body, headers](const SeenRequest&, Responder& out) {
        auto all = headers;
        all.emplace_back("Content-Length", std::to_string(body.size()));
        all.emplace_back("Connection", "close");
        out.write(response_head(status, all) + body);
    });
}

void ModuleServer::serve_redirects(const std::string& body) {
    // Starting at "/redirect/3" takes three redirects to reach the body. The longest chain starts
    // at 12; higher numbers get the 404 for unknown paths.
    for (int n = 0; n <= 12; ++n) {
        if (n == 0) {
            serve("/redirect/0", 200, body);
            continue;
        }
        serve("/redirect/" + std::to_string(n), 302, "",
              {{"Location", "/redirect/" + std::to_string(n - 1)}});
    }
}

std::vector<SeenRequest> ModuleServer::seen() const {
    std::lock_guard lock(impl_->mu);
    return impl_->seen;
}

void ModuleServer::release() {
    {
        std::lock_guard lock(impl_->mu);
        impl_->released = true;
    }
    impl_->released_cv.notify_all();
}

}  // namespace orvane::test
