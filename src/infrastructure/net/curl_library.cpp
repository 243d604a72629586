#include "infrastructure/net/curl_library.hpp"

#include "infrastructure/logging/tracing.hpp"

namespace orvane::infra::net {

namespace {

auto log() { return logging::logger("orvane_infrastructure::net::curl"); }

struct Loaded {
    platform::SharedLibrary library;
    CurlApi api;
};

app::Expected<std::shared_ptr<const CurlApi>, std::string> load(const std::string& soname) {
    auto library = platform::SharedLibrary::open(soname);
    if (!library) return app::fail(std::move(library.error()));
    auto loaded = std::make_shared<Loaded>(Loaded{std::move(*library), {}});
#define ORVANE_CURL_RESOLVE(name)                                                              \
    if (auto f = loaded->library.function<decltype(&::name)>(#name)) loaded->api.name = *f; \
    else return app::fail(std::move(f.error()));
    ORVANE_CURL_FUNCTIONS(ORVANE_CURL_RESOLVE)
#undef ORVANE_CURL_RESOLVE
    if (CURLcode rc = loaded->api.curl_global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
        return app::fail("curl_global_init failed (curl code " + std::to_string(static_cast<int>(rc)) + ")");
    return std::shared_ptr<const CurlApi>(loaded, &loaded->api);
}

}  // namespace

app::Expected<std::shared_ptr<const CurlApi>, std::string> CurlLibrary::api() {
    return table_.get([this]() -> app::Expected<std::shared_ptr<const CurlApi>, std::string> {
        auto loaded = load(soname_);
        if (loaded) return loaded;
        auto failure = "libcurl could not be loaded: " + loaded.error();
        log()->error("{}; downloads cannot start", failure);
        return app::fail(std::move(failure));
    });
}

}  // namespace orvane::infra::net
