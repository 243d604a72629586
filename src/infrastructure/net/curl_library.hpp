#pragma once
// libcurl, opened when the first download starts instead of when the server starts: it brings
// OpenSSL, GnuTLS, Kerberos and LDAP with it, some 8 MB mapped for the few minutes a year the
// server fetches a module.
#include <curl/curl.h>

#include <memory>
#include <string>

#include "application/shared/expected.hpp"
#include "infrastructure/platform/shared_library.hpp"

namespace orvane::infra::net {

// Every libcurl function the fetcher calls. A call added to the fetcher is added here.
#define ORVANE_CURL_FUNCTIONS(X) \
    X(curl_global_init)          \
    X(curl_easy_init)            \
    X(curl_easy_cleanup)         \
    X(curl_easy_setopt)          \
    X(curl_easy_getinfo)         \
    X(curl_easy_strerror)        \
    X(curl_multi_init)           \
    X(curl_multi_cleanup)        \
    X(curl_multi_add_handle)     \
    X(curl_multi_remove_handle)  \
    X(curl_multi_perform)        \
    X(curl_multi_poll)           \
    X(curl_multi_timeout)        \
    X(curl_multi_info_read)      \
    X(curl_multi_wakeup)

// The resolved functions, each typed as curl.h declares it.
struct CurlApi {
#define ORVANE_CURL_MEMBER(name) decltype(&::name) name = nullptr;
    ORVANE_CURL_FUNCTIONS(ORVANE_CURL_MEMBER)
#undef ORVANE_CURL_MEMBER
};

// The soname of libcurl's binary interface, the same since curl 7.16.
inline constexpr const char* kCurlSoname = "libcurl.so.4";

// Loads libcurl once, on the first call of `api` from any thread, and initialises it; every
// later call has the same answer. A failure is the loader's text, logged once. The first call
// reads from disk: the fetcher makes it on its own transfer thread.
class CurlLibrary {
public:
    explicit CurlLibrary(std::string soname = kCurlSoname) : soname_(std::move(soname)) {}
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    app::Expected<std::shared_ptr<const CurlApi>, std::string> api();

private:
    std::string soname_;
    platform::LoadOnce<CurlApi> table_;
};

}  // namespace orvane::infra::net
