/*
 * Turns a posted title, subtitle, text and background into one slide, which the broadcast service
 * builds and the answer returns as JSON. The body passes through read_body first, and a refusal
 * there or a missing text ends the request before the service is called.
 */
#include "host/routes/text_slides_routes.hpp"

#include <exception>

#include "host/dto/slide_content.hpp"
#include "host/routes/live_routes.hpp"
#include "host/routes/uploads.hpp"

namespace orvane::host::routes {

using http::HttpResponse;
using http::Json;

namespace {

struct TextSlidesBody {
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::optional<std::string> text;
    std::optional<Json> background;
};

// Object keys or array positions are mapped to four pointers in the order of kNames, then read by
// one loop. An object may leave out any key; whether text is present is checked by the caller.
std::variant<TextSlidesBody, HttpResponse> read_body(const Json& body) {
    const Json* fields[4] = {nullptr, nullptr, nullptr, nullptr};
    static constexpr const char* kNames[4] = {"title", "subtitle", "text", "background"};
    if (body.is_object()) {
        for (int i = 0; i < 4; ++i)
            if (auto it = body.find(kNames[i]); it != body.end()) fields[i] = &*it;
    } else if (body.is_array()) {
        // The background may be left off the end: ["Hi", null, "Hello"] gives a title and a text,
        // and the fourth pointer stays null. Two values or five are refused.
        if (body.size() < 3 || body.size() > 4)
            return http::unprocessable("invalid length " + std::to_string(body.size()) +
                                       ", expected struct TextSlidesBody with 4 elements");
        // Runs to the actual size and not to 4, because body[3] does not exist in an array of
        // three.
        for (std::size_t i = 0; i < body.size(); ++i) fields[i] = &body[i];
    } else {
        return http::unprocessable("invalid type, expected struct TextSlidesBody");
    }
    TextSlidesBody out;
    std::optional<std::string>* texts[3] = {&out.title, &out.subtitle, &out.text};
    for (int i = 0; i < 3; ++i) {
        if (!fields[i] || fields[i]->is_null()) continue;
        if (!fields[i]->is_string()) return http::unprocessable(std::string(kNames[i]) + ": invalid type, expected a string");
        *texts[i] = fields[i]->get<std::string>();
    }
    if (fields[3] && !fields[3]->is_null()) out.background = *fields[3];
    return out;
}

}  // namespace

HttpResponse post_text_slides(const TextSlidesDeps& deps, http::HttpRequest& request) {
    auto parsed = http::read_json_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&parsed)) return std::move(*refused);
    auto read = read_body(std::get<Json>(parsed));
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& body = std::get<TextSlidesBody>(read);

    // Only an absent or null text is refused; an empty string passes.
    if (!body.text) return bad_request("missing_text", "text is required");
    std::optional<domain::RawJson> background;
    if (body.background) background = dto::raw_of(*body.background);
    try {
        // An absent title becomes an empty one, while an absent subtitle is passed on as absent.
        auto slide = deps.live->text_slide(body.title.value_or(""), body.subtitle, *body.text, background);
        // A list of one slide, the same shape as the answer of the song slides route.
        http::OrderedJson list = http::OrderedJson::array();
        list.push_back(dto::SlideContent::from(slide).to_ordered());
        return http::json_response(200, list);
    } catch (const std::exception& e) {
        return blocking_task_failed(e.what());
    }
}

http::Router text_slides_router(TextSlidesDeps deps) {
    http::Router router;
    router.add({"POST"}, "/api/v1/text/slides",
               [deps](http::HttpRequest& request) { return post_text_slides(deps, request); });
    return router;
}

}  // namespace orvane::host::routes
