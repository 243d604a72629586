/*
 * Answers scripture reads and builds the slides of one verse. Handlers that take input read it
 * into a variant first and return early when that holds a refusal, before any service call. The
 * reads then call the service through read_repeated and write the result as a JSON array, while
 * verse slides go through guarded, where a throw becomes an error answer. bible_router binds the
 * handlers to their paths and adds the registry and module routes to the same router.
 */
#include "host/routes/bible_routes.hpp"

#include <limits>

#include "host/adapters/live_wire.hpp"
#include "host/dto/scripture_json.hpp"
#include "host/dto/slide_content.hpp"
#include "host/http/query_fields.hpp"
#include "host/http/url.hpp"
#include "host/routes/bible_modules.hpp"
#include "host/routes/guarded.hpp"
#include "host/routes/live_routes.hpp"
#include "host/routes/uploads.hpp"

namespace orvane::host::routes {

using http::HttpRequest;
using http::HttpResponse;
using http::Json;
using http::OrderedJson;

namespace {

// Upper bound for chapter and verse numbers: as_u32 takes 4294967295 and turns 4294967296 away, so
// its narrowing casts lose no bits.
constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();
// A reading call is tried this often before the route gives up on it: a failed blocking task
// (a throw on the pool) is repeated, and a read must never answer 500 to a screen.
constexpr int kReadAttempts = 3;

// The call's result, or none when every attempt threw.
template <class Call>
auto read_repeated(Call&& call) -> std::optional<decltype(call())> {
    // Only a throw leads to another try, at once and without a pause; an error the call returns as
    // a value counts as a result and goes back straight away. The call has to be repeatable, so
    // the lambdas passed in must not move anything out of their captures.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        try {
            return call();
        } catch (...) {
        }
    }
    return std::nullopt;
}

template <class T>
HttpResponse array_answer(const std::vector<T>& items, OrderedJson (*record)(const T&)) {
    return http::json_response(200, dto::json_array(items, record));
}

// Stands in for the list once the attempts are used up: the client gets 200 with [], the same
// answer as for a list that is really empty.
HttpResponse nothing_read() { return http::json_response(200, OrderedJson::array()); }

// A service result: the array of records, or the error's answer.
template <class T, class E>
HttpResponse result_answer(const std::optional<app::Expected<std::vector<T>, E>>& result,
                           OrderedJson (*record)(const T&)) {
    // Two layers are opened in turn: the outer optional is empty when the attempts all threw, the
    // inner value may hold the service's own error. The outer test has to come first, since
    // reading through an empty optional is undefined behaviour.
    if (!result) return nothing_read();
    if (!*result) return error_response(result->error());
    return array_answer(result->value(), record);
}

std::variant<std::string, HttpResponse> translation_param(const HttpRequest& request) {
    return path_param(request, "translation");
}

// The optional 32-bit chapter of a query, or the refusal.
std::variant<std::optional<std::uint32_t>, HttpResponse> chapter_of(const http::QueryFields& query) {
    auto read = query.unsigned_number("chapter", kMaxU32);
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto value = std::get<std::optional<std::uint64_t>>(read);
    // A query without a chapter is not refused; the empty optional goes on to the service as it
    // is.
    if (!value) return std::optional<std::uint32_t>{};
    return std::optional<std::uint32_t>{static_cast<std::uint32_t>(*value)};
}

HttpResponse get_translations(const BibleRouteDeps& deps) {
    auto list = read_repeated([&] { return deps.scripture->translations(); });
    if (!list) return nothing_read();
    return array_answer(*list, dto::bible_translation_json);
}

HttpResponse get_books(const BibleRouteDeps& deps, HttpRequest& request) {
    auto translation = translation_param(request);
    if (auto* refused = std::get_if<HttpResponse>(&translation)) return std::move(*refused);
    auto result = read_repeated([&] { return deps.scripture->books(std::get<std::string>(translation)); });
    return result_answer(result, dto::bible_book_json);
}

HttpResponse get_verses(const BibleRouteDeps& deps, HttpRequest& request) {
    auto read = http::QueryFields::read(request.query, {"book", "chapter"});
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& query = std::get<http::QueryFields>(read);
    // The refusals have a fixed order, query keys, chapter, then path, so a request with both a
    // bad chapter and a bad translation gets the chapter's answer.
    auto chapter = chapter_of(query);
    if (auto* refused = std::get_if<HttpResponse>(&chapter)) return std::move(*refused);
    auto translation = translation_param(request);
    if (auto* refused = std::get_if<HttpResponse>(&translation)) return std::move(*refused);
    auto result = read_repeated([&] {
        // A missing book is not refused here either; the service is handed the absent value.
        return deps.scripture->verses(std::get<std::string>(translation), query.text("book"),
                                      std::get<std::optional<std::uint32_t>>(chapter));
    });
    return result_answer(result, dto::bible_verse_json);
}

HttpResponse get_dual_verses(const BibleRouteDeps& deps, HttpRequest& request) {
    auto read = http::QueryFields::read(request.query, {"book", "chapter", "primary", "secondary"});
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& query = std::get<http::QueryFields>(read);
    auto chapter = chapter_of(query);
    if (auto* refused = std::get_if<HttpResponse>(&chapter)) return std::move(*refused);
    auto result = read_repeated([&] {
        // Both translations come from the query, so there is no path parameter to read, and
        // neither is required at this point.
        return deps.scripture->dual_verses(query.text("book"), std::get<std::optional<std::uint32_t>>(chapter),
                                           query.text("primary"), query.text("secondary"));
    });
    return result_answer(result, dto::bible_dual_verse_json);
}

HttpResponse search_verses(const BibleRouteDeps& deps, HttpRequest& request) {
    auto read = http::QueryFields::read(request.query, {"q", "translations", "limit"});
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& query = std::get<http::QueryFields>(read);
    // Read so that a malformed limit is refused; neither it nor "translations" narrows the search yet.
    auto limit = query.unsigned_number("limit");
    if (auto* refused = std::get_if<HttpResponse>(&limit)) return std::move(*refused);
    // Without q the search runs on the empty string.
    auto list = read_repeated([&] { return deps.scripture->search(query.text("q").value_or("")); });
    if (!list) return nothing_read();
    return array_answer(*list, dto::bible_verse_json);
}

HttpResponse post_verse_slides(const BibleRouteDeps& deps, HttpRequest& request) {
    auto parsed = http::read_json_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&parsed)) return std::move(*refused);
    auto read = read_verse_slides_body(std::get<Json>(parsed));
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& body = std::get<VerseSlidesBody>(read);
    // Presence counts here, not the value: {"book": "John", "chapter": 0, "verse": 1} passes and
    // it is left to the service to find such a verse or not. After this test the three optionals
    // can be dereferenced.
    if (!body.book || !body.chapter || !body.verse)
        return bad_request("missing_reference", "book, chapter and verse are required");

    std::optional<domain::RawJson> background;
    if (body.background) background = dto::raw_of(*body.background);
    std::optional<domain::broadcast::Typography> typography;
    // Without a config the typography stays empty, which selects the plain verse_slides call
    // below.
    if (body.appearance_config) typography = adapters::typography_from_config(*body.appearance_config, "bible");
    domain::broadcast::VerseRef target{*body.book, *body.chapter, *body.verse};
    // A throw inside the first lambda, from the service or while the JSON is built, is answered
    // with a 500 carrying the exception's text. Unlike the reads above, the call is made once and
    // a failure is not turned into an empty list.
    return guarded(
        [&] {
            auto slides = typography ? deps.live->verse_slides_with_typography(target, background, *typography)
                                     : deps.live->verse_slides(target, background);
            if (!slides)
                return http::json_response(404, Json{{"error", "verse_not_found"},
                                                     {"message", "The verse is not in the installed modules"}});
            // Starts as an array and not as the default null, so zero slides would be written as
            // [].
            OrderedJson list = OrderedJson::array();
            for (const auto& slide : *slides) list.push_back(dto::SlideContent::from(slide).to_ordered());
            return http::json_response(200, list);
        },
        blocking_task_failed);
}

// A JSON number that is a whole, non-negative 32-bit value (no fraction, no exponent form).
std::optional<std::uint32_t> as_u32(const Json& value) {
    // The JSON library stores a parsed non-negative integer as unsigned and a negative one as
    // signed, and is_number_integer is true for both, so the unsigned test comes first. 3.0 and
    // 3e0 are stored as floating point, match neither branch and give none.
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        if (n <= kMaxU32) return static_cast<std::uint32_t>(n);
    } else if (value.is_number_integer()) {
        // Reached by negative numbers of a parsed body, such as -1, which end as none, and by
        // values built from a signed C++ integer, such as Json(5), which are accepted.
        auto n = value.get<std::int64_t>();
        if (n >= 0 && std::uint64_t(n) <= kMaxU32) return static_cast<std::uint32_t>(n);
    }
    return std::nullopt;
}

}  // namespace

// Checks book, chapter and verse in that order and stops at the first bad one, so a body with
// several bad keys is refused for one of them. Unknown keys are ignored.
std::variant<VerseSlidesBody, HttpResponse> read_verse_slides_body(const Json& body) {
    if (!body.is_object()) return http::unprocessable("invalid type, expected struct VerseSlidesBody");
    // A missing key and a null both give nullptr. Otherwise the pointer leads into body and is
    // good only as long as body is.
    auto present = [&](const char* key) -> const Json* {
        auto it = body.find(key);
        return it == body.end() || it->is_null() ? nullptr : &*it;
    };
    VerseSlidesBody out;
    if (const Json* book = present("book")) {
        if (!book->is_string()) return http::unprocessable("book: invalid type, expected a string");
        out.book = book->get<std::string>();
    }
    // The two arrays run in step: index 0 is the chapter, index 1 the verse. The pointers lead
    // into out, which has to stay in place until the loop ends.
    std::optional<std::uint32_t>* numbers[2] = {&out.chapter, &out.verse};
    const char* names[2] = {"chapter", "verse"};
    for (int i = 0; i < 2; ++i) {
        const Json* value = present(names[i]);
        if (!value) continue;
        auto n = as_u32(*value);
        if (!n) return http::unprocessable(std::string(names[i]) + ": invalid value, expected u32");
        *numbers[i] = *n;
    }
    // These two are copied whatever their JSON type; post_verse_slides converts them later.
    if (const Json* background = present("background")) out.background = *background;
    if (const Json* config = present("appearanceConfig")) out.appearance_config = *config;
    return out;
}

// Each handler captures its own copy of deps, whose shared pointers keep the services alive as
// long as the handler exists.
http::Router bible_router(BibleRouteDeps deps) {
    http::Router router;
    router.add({"GET"}, "/api/v1/bible/translations", [deps](HttpRequest&) { return get_translations(deps); });
    router.add({"GET"}, "/api/v1/bible/dual-verses", [deps](HttpRequest& r) { return get_dual_verses(deps, r); });
    router.add({"GET"}, "/api/v1/bible/search", [deps](HttpRequest& r) { return search_verses(deps, r); });
    router.add({"POST"}, "/api/v1/bible/verse-slides", [deps](HttpRequest& r) { return post_verse_slides(deps, r); });
    router.add({"GET"}, "/api/v1/bible/:translation/books", [deps](HttpRequest& r) { return get_books(deps, r); });
    router.add({"GET"}, "/api/v1/bible/:translation/verses", [deps](HttpRequest& r) { return get_verses(deps, r); });
    // deps.registry carries its own install_slots pointer, apart from the one given to the module
    // routes. Downloads and uploads draw on one set of slots only if the caller puts the same
    // object in both.
    add_bible_registry_routes(router, deps.scripture, deps.registry);
    add_module_routes(router, deps.scripture, deps.install_slots);
    return router;
}

}  // namespace orvane::host::routes
