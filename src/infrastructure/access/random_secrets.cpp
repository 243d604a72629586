/*
 * Builds each secret as text from random_uuid, used whole, stripped of its hyphens or reduced to
 * six decimal digits.
 */
#include "infrastructure/access/random_secrets.hpp"

#include <cstdint>
#include <cstdio>

#include "infrastructure/shared/uuid_generator.hpp"

namespace orvane::infra::access {

namespace {
std::string without_hyphens(std::string uuid) {
    std::erase(uuid, '-');
    return uuid;
}

// Expects 0-9 or lowercase a-f and checks nothing else: 'b' gives 98 - 97 + 10 = 11.
int hex_digit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }
}  // namespace

std::string RandomSecrets::pin() {
    // The UUID's 16 bytes as one big-endian number; reducing digit by digit keeps it in 64 bits.
    auto hex = without_hyphens(random_uuid());
    std::uint64_t rem = 0;
    for (char c : hex) rem = (rem * 16 + std::uint64_t(hex_digit(c))) % 1'000'000;
    // Leading zeros are kept, so a remainder of 255 gives "000255"; six digits and the terminator
    // take seven of the eight bytes.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06u", static_cast<unsigned>(rem));
    return buf;
}

std::string RandomSecrets::pairing_key() { return "pk_" + without_hyphens(random_uuid()) + without_hyphens(random_uuid()); }

std::string RandomSecrets::session_token() { return "token-" + random_uuid(); }

std::string RandomSecrets::device_id() { return random_uuid(); }

}  // namespace orvane::infra::access
