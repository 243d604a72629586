/*
 * Fetches the module registry and module files and hands each outcome to a callback as one result.
 * fetch_registry and download_module both start from request_for, add their own size and time
 * limits, and go through get_with_scheme_retry, which may try the other scheme once. A registry
 * body is made valid UTF-8 and read by parse_entries; a module body is passed on as received.
 */
#include "host/adapters/scripture/registry_client.hpp"

#include <cstdio>

#include "domain/shared/module_file.hpp"
#include "domain/host/text.hpp"
#include "domain/shared/text.hpp"
#include "infrastructure/json/json_text.hpp"

namespace orvane::host::adapters {

namespace ds = domain::scripture;
using infra::net::FetchRequest;
using infra::net::FetchResult;
using Outcome = infra::net::FetchResult::Outcome;

namespace {

// Missing and non-string values both become an empty string; optional_text is for fields where an
// absent value must stay distinct from an empty one.
std::string text_or_empty(const nlohmann::json& element, const char* key) {
    auto it = element.find(key);
    return it != element.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::string> optional_text(const nlohmann::json& element, const char* key) {
    auto it = element.find(key);
    if (it == element.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// 404 gives "404 Not Found"; a status without a known phrase gives the number alone, without a
// trailing blank.
std::string status_text(long status) {
    auto phrase = infra::net::reason_phrase(status);
    return phrase.empty() ? std::to_string(status) : std::to_string(status) + " " + phrase;
}

}  // namespace

// An empty "modules" array gives an empty list, a missing or non-array one gives nothing.
// fetch_registry reports the first as Entries and the second as Unusable.
std::optional<std::vector<ds::RegistryEntry>> parse_entries(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    auto parsed = infra::json::parse_checked(text, infra::json::DuplicateKeys::LastWins);
    if (!parsed) return std::nullopt;
    const auto& doc = *parsed;
    if (!doc.is_object()) return std::nullopt;
    auto modules = doc.find("modules");
    if (modules == doc.end() || !modules->is_array()) return std::nullopt;
    std::vector<ds::RegistryEntry> out;
    for (const auto& element : *modules) {
        if (!element.is_object()) continue;
        auto name = element.find("file_name");
        if (name == element.end() || !name->is_string()) continue;
        out.push_back({name->get<std::string>(), text_or_empty(element, "download_url"),
                       text_or_empty(element, "update_date"), text_or_empty(element, "update_info"),
                       optional_text(element, "description"), optional_text(element, "language_code")});
    }
    return out;
}

RegistryClient::RegistryClient(std::shared_ptr<infra::net::HttpFetcher> fetcher, RegistrySetup setup)
    : fetcher_(std::move(fetcher)), setup_(std::move(setup)) {
    if (setup_.roots.empty()) setup_.roots = std::string(infra::net::builtin_root_certificates());
    // Settled once here, so request_for can dereference the proxies unchecked and later requests
    // all use the same reading of the environment.
    if (!setup_.proxies) setup_.proxies = infra::net::ProxyEnv::from_environment();
}

namespace {

void diagnose(const std::function<void(const std::string&)>& diagnostics, const std::string& line) {
    if (diagnostics) {
        diagnostics(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

// Leaves the body cap and the total or silence timeout to the caller, since the registry and the
// downloads need different ones.
FetchRequest RegistryClient::request_for(const std::string& url) const {
    FetchRequest r;
    r.url = url;
    r.user_agent = std::string(kRegistryUserAgent);
    r.ca_pem = setup_.roots;
    r.proxies = *setup_.proxies;
    r.max_redirects = 10;
    r.connect_timeout = setup_.limits.connect_timeout;
    return r;
}

void RegistryClient::get_with_scheme_retry(FetchRequest request, std::function<void(FetchResult)> done) const {
    auto alternative = domain::alternate_scheme_url(request.url);
    // Copied before the request is moved into the first fetch. The retry changes only the address,
    // so it starts with the same limits afresh.
    auto second = request;
    // Only the owner keeps the fetcher alive: a callback holding it could drop the last
    // reference on the fetcher's own thread, which then could not be joined.
    std::weak_ptr<infra::net::HttpFetcher> fetcher = fetcher_;
    fetcher_->fetch(std::move(request), [fetcher, alternative, second = std::move(second),
                                         done = std::move(done)](FetchResult first) mutable {
        // An https address whose connection is refused is tried again over http, but not after a
        // failed certificate; from http to https a TLS failure does not matter. A status such as
        // 404 is already an answer and is not retried.
        const bool downgrade = alternative && alternative->starts_with("http://");
        // A failed handshake or certificate may be someone on the path: plain HTTP would hand
        // them the registry and the modules.
        if (first.outcome != Outcome::HeadError || !alternative || (downgrade && first.tls_failure)) {
            done(std::move(first));
            return;
        }
        auto again = fetcher.lock();
        if (!again) {  // the client is being torn down: no second attempt
            done(std::move(first));
            return;
        }
        second.url = *alternative;
        again->fetch(std::move(second), [first = std::move(first), done = std::move(done)](FetchResult retried) mutable {
            // When both attempts fail before an answer, the first error is reported, as it belongs
            // to the address asked for. Any answer of the second, even a 404, replaces it.
            done(retried.outcome == Outcome::HeadError ? std::move(first) : std::move(retried));
        });
    });
}

void RegistryClient::fetch_registry(const std::string& url, std::function<void(RegistryFetch)> done) const {
    auto request = request_for(url);
    request.body_cap = setup_.limits.registry_body_cap;
    request.total_timeout = setup_.limits.registry_timeout;
    // Captures the diagnostics by value and not the client, so the callback does not depend on the
    // client still existing.
    get_with_scheme_retry(std::move(request), [diagnostics = setup_.diagnostics,
                                               done = std::move(done)](FetchResult result) {
        // Starts as Unusable, and the cases that set no kind end there: an HTTP status, a body too
        // large or broken off, and text that is not a registry.
        RegistryFetch out;
        switch (result.outcome) {
            case Outcome::HeadError:
                diagnose(diagnostics, "[Registry] Request error: " + result.debug_error);
                out.kind = RegistryFetch::Kind::Failure;
                out.message = "Request error: " + result.error;
                break;
            case Outcome::Status:
                diagnose(diagnostics, "[Registry] HTTP status: " + status_text(result.status));
                break;
            case Outcome::TooLarge:
            case Outcome::BodyError: break;
            case Outcome::Body:
                // Invalid bytes are replaced before parsing, so that one damaged description need
                // not cost the whole document.
                if (auto entries = parse_entries(domain::host::lossy_utf8(result.body))) {
                    out.kind = RegistryFetch::Kind::Entries;
                    out.entries = std::move(*entries);
                }
                break;
        }
        done(std::move(out));
    });
}

// Sets no total timeout, because the time depends on size and line: 300 MiB at 1 MiB/s takes five
// minutes. The body arrives as one string, so a download can hold up to the module cap in memory.
void RegistryClient::download_module(const std::string& url, std::function<void(DownloadResult)> done) const {
    auto request = request_for(url);
    request.body_cap = setup_.limits.module_cap;
    request.silence_timeout = setup_.limits.download_silence;
    get_with_scheme_retry(std::move(request), [done = std::move(done)](FetchResult result) {
        using Kind = ModuleDownloadError::Kind;
        switch (result.outcome) {
            case Outcome::Body: done(DownloadResult(std::move(result.body))); return;
            case Outcome::Status: done(ModuleDownloadError{Kind::Status, status_text(result.status)}); return;
            case Outcome::TooLarge: done(ModuleDownloadError{Kind::TooLarge, {}}); return;
            case Outcome::BodyError: done(ModuleDownloadError{Kind::Body, result.error}); return;
            case Outcome::HeadError: done(ModuleDownloadError{Kind::Network, result.error}); return;
        }
    });
}

}  // namespace orvane::host::adapters
