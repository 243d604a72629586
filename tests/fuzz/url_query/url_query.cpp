// Percent-decoding, query strings and the /ws query as the route reads it: any bytes give a
// decoded text or a refusal, and what decodes is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "application/access/fake_access_ports.hpp"
#include "host/http/router.hpp"
#include "host/http/url.hpp"
#include "host/routes/ws_route.hpp"

namespace {

using namespace orvane;

// One object is built on the first input and kept for the run, so the inputs share a router and an
// access service. That service starts with a single known token, tok-op.
struct WsRoute {
    host::http::Router router;
    WsRoute() {
        namespace fakes = app::access::testing;
        auto access = std::make_shared<app::access::AccessService>(
            std::make_shared<fakes::FakeClock>(), std::make_shared<fakes::CountingSecrets>(),
            std::make_shared<fakes::MemoryDeviceRepository>(), std::make_shared<fakes::RecordingPublisher>(),
            app::access::SessionMap{{"tok-op", {"d-op", "Op", domain::access::UserRole::Operator}}}, false);
        host::routes::add_ws_route(router, {access});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace http = host::http;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    // Decodes with the flag off and on. A refusal is a good result; a decoded text that is not
    // valid UTF-8 aborts.
    for (bool plus : {false, true})
        if (auto decoded = http::percent_decode(text, plus); decoded && !http::valid_utf8(*decoded)) std::abort();
    if (auto pairs = http::parse_query(text))
        for (const auto& [k, v] : *pairs)
            if (!http::valid_utf8(k) || !http::valid_utf8(v)) std::abort();

    static WsRoute ws;
    http::HttpRequest request;
    request.method = "GET";
    request.path = "/ws";
    request.query = std::string(text);
    // The target repeats the query's bytes, so the two views of the request agree.
    request.target = "/ws?" + request.query;
    request.websocket_upgrade = true;
    request.peer = {"192.168.1.30", 50000};
    auto response = ws.router.handle(request);
    // Either the query is refused with 400 or the response carries an upgrade. A well-formed query
    // with an unknown token must therefore be upgraded too; a plain 401 would abort.
    if (response.status != 400 && !response.upgrade) std::abort();
    return 0;
}
