#pragma once
// Service calls inside route handlers: a call that throws (the blocking task failed) becomes
// the answer the route gives to the failure's text.
#include <exception>
#include <string>

#include "host/http/http_types.hpp"

namespace orvane::host::routes {

// What a failed call says about itself.
inline std::string failure_text(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

template <class Call, class OnFailure>
http::HttpResponse guarded(Call&& call, OnFailure&& on_failure) {
    try {
        return call();
    } catch (...) {
        return on_failure(failure_text(std::current_exception()));
    }
}

}  // namespace orvane::host::routes
