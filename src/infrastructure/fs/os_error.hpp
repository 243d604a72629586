#pragma once
#include <string>
#include <system_error>

namespace orvane::infra::fs {

// An operating-system failure as text for messages: "No such file or directory (os error 2)".
inline std::string os_error_text(const std::error_code& ec) {
    return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace orvane::infra::fs
