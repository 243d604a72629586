#pragma once
// The pairing PIN and pairing key shown to the operator on the host.
#include <string>
#include <string_view>

namespace orvane::domain::access {

// Full-length comparison whose work depends only on the longer length, never on where the
// texts first differ.
bool constant_time_equals(std::string_view a, std::string_view b);

class PairingSecret {
public:
    PairingSecret() = default;
    explicit PairingSecret(std::string value) : value_(std::move(value)) {}

    // An empty candidate never matches; the candidate is compared as given.
    bool matches(std::string_view candidate) const { return !candidate.empty() && constant_time_equals(candidate, value_); }
    const std::string& value() const { return value_; }

private:
    std::string value_;
};

using PairingPin = PairingSecret;  // six decimal digits
using PairingKey = PairingSecret;  // "pk_" and 64 lower-case hex digits

}  // namespace orvane::domain::access
