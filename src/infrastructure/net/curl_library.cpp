/*
 * Fills the function table first, because curl_global_init is itself called through it; nullopt
 * means success, a text the reason for failure.
 */
#include "infrastructure/net/curl_library.hpp"

namespace orvane::infra::net {

std::optional<std::string> resolve(const platform::SharedLibrary& library, CurlApi& api) {
    ORVANE_CURL_FUNCTIONS(ORVANE_RESOLVE_FUNCTION)
    if (CURLcode rc = api.curl_global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
        return "curl_global_init failed (curl code " + std::to_string(static_cast<int>(rc)) + ")";
    return std::nullopt;
}

}  // namespace orvane::infra::net
