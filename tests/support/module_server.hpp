#pragma once
// A scriptable HTTP and HTTPS server on 127.0.0.1 for registry and download tests: each path
// gets a handler that writes whatever bytes it likes, stalls until released, or closes early.
// It records every request that reached it (scheme, target, headers), forward-proxy requests
// (absolute targets) included, so a test can tell that no second attempt was made.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

struct SeenRequest {
    std::string scheme;  // "http" or "https"; "http" also for plain bytes sent to the TLS port
    std::string method;
    std::string target;  // as sent; absolute for a proxy request
    std::string path;    // the path of the target, also of an absolute one
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> header(const std::string& name) const;
};

// One request's connection, for a handler.
class Responder {
public:
    virtual ~Responder() = default;
    virtual bool write(const std::string& bytes) = 0;
    // Waits until the test releases stalled handlers or the server stops.
    virtual void stall() = 0;
};

// A test certificate authority and a certificate for 127.0.0.1 that it signed, made with the
// openssl command in `dir`.
struct TestCertificates {
    std::filesystem::path ca_pem, server_pem, server_key;
    std::string ca_text() const;
    static TestCertificates make(const std::filesystem::path& dir);
};

class ModuleServer {
public:
    using Handler = std::function<void(const SeenRequest&, Responder&)>;

    // Plain HTTP, or HTTPS with the certificate given.
    explicit ModuleServer(const TestCertificates* tls = nullptr);
    ~ModuleServer();
    ModuleServer(const ModuleServer&) = delete;
    ModuleServer& operator=(const ModuleServer&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:<port>" (or https) followed by the path.
    std::string url(const std::string& path) const;

    void on(const std::string& path, Handler handler);
    // A whole answer with Content-Length.
    void serve(const std::string& path, unsigned status, const std::string& body,
               const std::vector<std::pair<std::string, std::string>>& headers = {});
    // "/redirect/N" answers 302 to "/redirect/N-1", and "/redirect/0" gives `body`.
    void serve_redirects(const std::string& body);

    std::vector<SeenRequest> seen() const;
    // Lets every stalled handler go on.
    void release();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// An http address on a loopback port that was just given up, so a connection is refused.
std::string refused_url(const std::string& path);

// "HTTP/1.1 <status> <phrase>\r\n" and the headers, then a blank line.
std::string response_head(unsigned status, const std::vector<std::pair<std::string, std::string>>& headers);

}  // namespace orvane::test
