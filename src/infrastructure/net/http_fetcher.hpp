#pragma once
// GET requests over libcurl's multi interface, all driven by one transfer thread of their own,
// so a request waiting on the network holds no thread of the caller's. libcurl is loaded for the
// first request; when it cannot be, every request ends as a `HeadError` saying so. Each request says where
// its limits lie (body cap, connect and total time-outs, silence allowed), which schemes it may
// use and through which proxy; the answer arrives once, on the transfer thread, as a value.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvane::infra::net {

// The proxy variables of the environment, read once at start-up; each lower-case variable wins
// over its upper-case twin, as curl and most tools read them.
struct ProxyEnv {
    std::string http;      // HTTP_PROXY
    std::string https;     // HTTPS_PROXY
    std::string all;       // ALL_PROXY
    std::string no_proxy;  // NO_PROXY: hosts reached directly

    static ProxyEnv from_environment();
    // The proxy for an address by its scheme, or empty for none.
    std::string proxy_for(std::string_view url) const;
};

struct FetchRequest {
    std::string url;
    std::string user_agent;
    std::string ca_pem;  // the root certificates that server certificates are checked against
    ProxyEnv proxies;
    long max_redirects = 10;
    // Announced or received bodies beyond this end the transfer as `TooLarge`.
    std::size_t body_cap = 0;
    std::chrono::milliseconds connect_timeout{0};  // TLS handshake included; 0: none
    std::chrono::milliseconds total_timeout{0};    // the whole exchange; 0: none
    std::chrono::milliseconds silence_timeout{0};  // no byte for this long ends it; 0: none
};

struct FetchResult {
    enum class Outcome {
        Body,       // the final answer, whatever its status, with its whole body
        Status,     // the final answer's status is outside 200 to 299: its body was not read
        TooLarge,   // the announced or received length passed the cap
        HeadError,  // no answer head arrived: `error` describes why
        BodyError,  // the body broke off (a reset, a short or unfinished body, silence)
    };
    Outcome outcome = Outcome::HeadError;
    long status = 0;
    std::string body;
    std::string error;        // one line, for answers
    std::string debug_error;  // the curl code's name, its number and the line, for diagnostics
    // An https request that failed in any way but an unreachable server (not resolved, refused):
    // its handshake, its certificate, or silence once connected. It is never retried over http.
    bool tls_failure = false;
};

class HttpFetcher {
public:
    HttpFetcher();
    // Over the libcurl of this soname (tests name one that is missing).
    explicit HttpFetcher(std::string curl_soname);
    ~HttpFetcher();
    HttpFetcher(const HttpFetcher&) = delete;
    HttpFetcher& operator=(const HttpFetcher&) = delete;

    // Starts the GET; `done` runs once on the transfer thread, also when the fetcher stops first.
    void fetch(FetchRequest request, std::function<void(FetchResult)> done);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// The standard reason phrase of an HTTP status ("Not Found" for 404), empty for an unknown code.
std::string reason_phrase(long status);

// The address without its user information ("http://u:p@h/x" gives "http://h/x"), for logs
// and error texts; the request itself keeps the credentials.
std::string without_credentials(std::string_view url);

// Debian's public root certificates as they were when the program was built.
std::string_view builtin_root_certificates();

}  // namespace orvane::infra::net
