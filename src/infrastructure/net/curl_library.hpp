#pragma once
// libcurl, opened when the first download starts instead of when the server starts: it brings
// OpenSSL, GnuTLS, Kerberos and LDAP with it, some 8 MB mapped for the few minutes a year the
// server fetches a module.
#include <curl/curl.h>

#include <optional>
#include <string>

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

// The table; its library is opened by the soname of libcurl's binary interface, the same since
// curl 7.16. Its resolve also initialises libcurl.
ORVANE_FUNCTION_TABLE(CurlApi, ORVANE_CURL_FUNCTIONS, "libcurl.so.4", "libcurl", "orvane_infrastructure::net::curl",
                      "downloads cannot start");

inline constexpr const char* kCurlSoname = CurlApi::kNames.soname;

// Loaded once; the fetcher makes the first call on its own transfer thread.
using CurlLibrary = platform::LazyLibrary<CurlApi>;

}  // namespace orvane::infra::net
