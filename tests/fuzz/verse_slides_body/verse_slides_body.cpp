// The verse slides body reader on any bytes: a record or a refusal, never a crash; an accepted
// reference holds exactly the numbers that were sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/routes/bible_routes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace http = orvane::host::http;
    namespace routes = orvane::host::routes;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = http::parse_strict(text);
    if (!parsed.value) return 0;
    auto read = routes::read_verse_slides_body(*parsed.value);
    if (auto* body = std::get_if<routes::VerseSlidesBody>(&read)) {
        const auto& json = *parsed.value;
        if (body->chapter && json.at("chapter").get<std::uint64_t>() != *body->chapter) std::abort();
        if (body->verse && json.at("verse").get<std::uint64_t>() != *body->verse) std::abort();
        if (body->book && json.at("book").get<std::string>() != *body->book) std::abort();
    } else if (std::get<http::HttpResponse>(read).status != 422) {
        std::abort();
    }
    return 0;
}
