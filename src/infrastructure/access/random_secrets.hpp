#pragma once
#include "application/access/access_ports.hpp"

namespace orvane::infra::access {

// Every value is drawn from a fresh random version 4 UUID from the operating system's secure
// random source.
class RandomSecrets final : public app::access::SecretGenerator {
public:
    std::string pin() override;            // the UUID as a 128-bit number, modulo 1,000,000
    std::string pairing_key() override;    // "pk_" and two UUIDs without hyphens
    std::string session_token() override;  // "token-" and a hyphenated UUID
    std::string device_id() override;      // a hyphenated UUID
};

}  // namespace orvane::infra::access
