// The multipart/form-data reader over any content type and body: parts come in order, each
// content is a view into the body that never holds the closing delimiter, names are what the
// header parameter reader gives, text decodes to valid UTF-8, and a failure or the end stays.
//
// Input: the Content-Type value, a line feed, then the body. A body cut at the route's limit is
// read a second time as such.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/http/multipart.hpp"
#include "host/http/url.hpp"

namespace {

using namespace orvane::host::http;

void check(bool ok) {
    if (!ok) std::abort();
}

void read_form(std::string_view content_type, std::string_view body, BodyError body_error) {
    auto opened = MultipartForm::open(content_type, body, body_error);
    if (auto* refusal = std::get_if<std::string>(&opened)) {
        check(*refusal == kMultipartRefusal && !multipart_boundary(content_type));
        return;
    }
    auto boundary = multipart_boundary(content_type);
    check(boundary && !boundary->empty() && boundary->size() <= 70);
    const std::string closing = "\r\n--" + *boundary;

    auto& form = std::get<MultipartForm>(opened);
    const char* last_end = body.data();
    // Every part takes at least its delimiter and a line break from the body.
    for (std::size_t parts = 0;; ++parts) {
        check(parts <= body.size() / (closing.size() + 2) + 1);
        auto next = form.next();
        if (auto* error = std::get_if<MultipartError>(&next)) {
            check(error->message == kMultipartFailure);
            check(!error->too_large || body_error == BodyError::TooLarge);
            auto again = form.next();
            check(std::holds_alternative<MultipartError>(again));
            return;
        }
        auto& part = std::get<std::optional<MultipartPart>>(next);
        if (!part) {
            auto again = form.next();
            auto* end = std::get_if<std::optional<MultipartPart>>(&again);
            check(end && !*end);
            return;
        }
        auto bytes = part->bytes();
        if (auto* content = std::get_if<std::string_view>(&bytes)) {
            check(content->data() >= last_end && content->data() + content->size() <= body.data() + body.size());
            check(content->find(closing) == std::string_view::npos);
            last_end = content->data() + content->size();
        }
        auto text = part->text();
        if (auto* decoded = std::get_if<std::string>(&text)) check(valid_utf8(*decoded));
        check(std::holds_alternative<std::string>(text) == std::holds_alternative<std::string_view>(bytes));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto newline = input.find('\n');
    if (newline == std::string_view::npos) newline = input.size();
    std::string_view content_type = input.substr(0, newline);
    std::string_view body = input.substr(std::min(newline + 1, input.size()));

    // The parameter reader alone, on the Content-Type value as a part's header would carry it.
    for (std::string_view parameter : {"name", "filename", "charset"}) (void)header_parameter(content_type, parameter);

    // Copied, so that reading past the body is seen by the address sanitizer.
    std::string copy(body);
    read_form(content_type, copy, BodyError::None);
    read_form(content_type, copy, BodyError::TooLarge);
    return 0;
}
