// The strict reader of JSON request bodies: any bytes give a value or a refusal, never a crash;
// a value it accepts writes out and reads back as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/http/json_body.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace http = orvane::host::http;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    auto parsed = http::parse_strict(text);
    if (parsed.value) {
        auto again = http::parse_strict(parsed.value->dump());
        if (!again.value || *again.value != *parsed.value) std::abort();
    } else if (parsed.error.empty()) {
        std::abort();  // a refusal always says why
    }

    http::HttpRequest request;
    request.headers.add("Content-Type", "application/json");
    request.body = std::string(text);
    auto body = http::read_json_body(request);
    if (auto* value = std::get_if<http::Json>(&body)) {
        http::FieldReader fields(*value);
        (void)fields.text("pinCode");
        (void)fields.boolean("requireApproval");
        (void)fields.integer("index");
        (void)fields.number("duration");
        if (!parsed.value) std::abort();
    } else {
        auto status = std::get<http::HttpResponse>(body).status;
        if (status != 400 && status != 422) std::abort();
        if (parsed.value) std::abort();
    }
    return 0;
}
