#pragma once
// The reader of "multipart/form-data" request bodies. It reads the body where the server left
// it: in memory for small bodies, or the spooled file of an upload route, mapped in place, so a
// part's content is a view into the body and is never copied by the reader.
//
// Every failure is described as "Error parsing `multipart/form-data` request"; `too_large` tells
// when the body stopped at the route's limit. A form is read front to back: `next` moves past
// the content of the part before it, whether that content was looked at or not.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/http/http_types.hpp"

namespace orvane::host::http {

inline constexpr std::string_view kMultipartRefusal = "Invalid `boundary` for `multipart/form-data` request";
inline constexpr std::string_view kMultipartFailure = "Error parsing `multipart/form-data` request";

struct MultipartError {
    std::string message;
    bool too_large = false;  // the body was cut at the route's limit
};

class MultipartForm;

// One part of a form. Views stay valid while the form lives.
class MultipartPart {
public:
    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::string>& file_name() const { return file_name_; }
    // The part's Content-Type value as sent, when it has one.
    const std::optional<std::string>& content_type() const { return content_type_; }

    // The whole content, or the failure that stopped it (a body cut short, or over the limit).
    std::variant<std::string_view, MultipartError> bytes() const;
    // The content decoded from the charset its content type names (UTF-8 when it names none or
    // an unknown one), malformed sequences becoming U+FFFD.
    std::variant<std::string, MultipartError> text() const;

private:
    friend class MultipartForm;
    std::optional<std::string> name_;
    std::optional<std::string> file_name_;
    std::optional<std::string> content_type_;
    std::variant<std::string_view, MultipartError> content_ = std::string_view();
};

class MultipartForm {
public:
    // Opens the request's body. Refused with kMultipartRefusal when the content type is not
    // multipart/form-data with a usable boundary; the caller answers that refusal itself.
    static std::variant<MultipartForm, std::string> open(const HttpRequest& request);
    // The same over a body in memory that outlives the form (fuzzing and tests).
    static std::variant<MultipartForm, std::string> open(std::string_view content_type, std::string_view body,
                                                         BodyError body_error = BodyError::None);

    MultipartForm(MultipartForm&&) noexcept;
    MultipartForm& operator=(MultipartForm&&) noexcept;
    ~MultipartForm();

    // The next part; nullopt once the closing delimiter has been read. After a failure every
    // later call fails the same way.
    std::variant<std::optional<MultipartPart>, MultipartError> next();

private:
    struct State;
    explicit MultipartForm(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The boundary of a multipart/form-data content type (media type compared without regard to
// case, the boundary parameter unquoted), or nullopt.
std::optional<std::string> multipart_boundary(std::string_view content_type);

// A header parameter (`charset`, `name`, `filename`, ...) of a header value, unquoted.
std::optional<std::string> header_parameter(std::string_view value, std::string_view parameter);

}  // namespace orvane::host::http
