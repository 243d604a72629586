#pragma once
// Reading the module registry and downloading module files, shared by the Bible and the
// songbook routes. Every wait is on the network fetcher's own thread: the callbacks run there
// and must hand file or SQLite work to the blocking pool.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "domain/scripture/registry.hpp"
#include "infrastructure/net/http_fetcher.hpp"

namespace orvane::host::adapters {

// Where a registry or download request gives up. Named here so tests can shorten them.
struct RegistryLimits {
    // A registry document is a few hundred kilobytes; anything near this is not one.
    std::size_t registry_body_cap = 16u << 20;
    // The largest module downloaded, the same as the largest accepted upload (300 MiB).
    std::size_t module_cap = 314'572'800;
    // Name lookup, TCP and the TLS handshake together.
    std::chrono::milliseconds connect_timeout = std::chrono::seconds(10);
    // The registry request from start to last byte.
    std::chrono::milliseconds registry_timeout = std::chrono::seconds(30);
    // A download keeps going while bytes arrive; this long without one ends it.
    std::chrono::milliseconds download_silence = std::chrono::seconds(30);
};

// The product user agent sent with every registry and download request.
inline constexpr std::string_view kRegistryUserAgent = "orvane/1.3.0 (church media workstation)";

struct RegistrySetup {
    std::string roots;  // PEM root certificates; empty: the built-in set
    RegistryLimits limits;
    std::optional<infra::net::ProxyEnv> proxies;  // none: read from the environment at start-up
    // Where the "[Registry] " lines go; none: standard error.
    std::function<void(const std::string& line)> diagnostics;
};

// How a registry fetch ended.
struct RegistryFetch {
    enum class Kind {
        Entries,   // the document's entries, maybe none
        Unusable,  // an answer came, but not a registry document
        Failure,   // no request could be made or sent: `message` says why
    };
    Kind kind = Kind::Unusable;
    std::vector<domain::scripture::RegistryEntry> entries;
    std::string message;
};

struct ModuleDownloadError {
    enum class Kind { TooLarge, Body, Status, Network };
    Kind kind;
    std::string text;
};

using DownloadResult = std::variant<std::string, ModuleDownloadError>;

// The entries of a registry document (byte-order marks in front skipped), or nothing when the
// text is not one. Elements without a string "file_name" are dropped.
std::optional<std::vector<domain::scripture::RegistryEntry>> parse_entries(std::string_view text);

class RegistryClient {
public:
    RegistryClient(std::shared_ptr<infra::net::HttpFetcher> fetcher, RegistrySetup setup);

    // One GET, then, after an error before any answer, one GET of the other scheme's address;
    // never from https to http after the TLS handshake or the certificate failed. The answer
    // of either attempt, or the first attempt's error.
    void get_with_scheme_retry(infra::net::FetchRequest request, std::function<void(infra::net::FetchResult)> done) const;

    void fetch_registry(const std::string& url, std::function<void(RegistryFetch)> done) const;

    // The whole body of a module file, capped at `limits().module_cap`.
    void download_module(const std::string& url, std::function<void(DownloadResult)> done) const;

    const RegistryLimits& limits() const { return setup_.limits; }

private:
    infra::net::FetchRequest request_for(const std::string& url) const;

    std::shared_ptr<infra::net::HttpFetcher> fetcher_;
    RegistrySetup setup_;
};

}  // namespace orvane::host::adapters
