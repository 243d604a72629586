/*
 * Fills buffers from the kernel's random source and formats 16 such bytes as an identifier, with
 * std::random_device as the fallback.
 */
#include "infrastructure/shared/uuid_generator.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <random>

namespace orvane::infra {

bool secure_random(void* out, std::size_t size) {
    auto* p = static_cast<unsigned char*>(out);
    std::size_t got = 0;
    while (got < size) {
        // A call may return fewer bytes than asked or be interrupted by a signal, so the loop asks
        // again for the rest.
        auto n = getrandom(p + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::string random_uuid() {
    std::uint8_t b[16];
    if (!secure_random(b, sizeof b)) {
        // getrandom does not fail on any supported kernel; keep ids unique regardless.
        std::random_device rd;
        for (auto& x : b) x = static_cast<std::uint8_t>(rd());
    }
    // Sets the version and variant bits: 0xFF becomes 0x4F in byte 6 and 0xBF in byte 8.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    static const char* hex = "0123456789abcdef";
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before these bytes give groups of 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += hex[b[i] >> 4];
        s += hex[b[i] & 0xF];
    }
    return s;
}

}  // namespace orvane::infra
