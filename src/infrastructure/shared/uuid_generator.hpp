#pragma once
#include <string>

#include "application/shared/id_generator.hpp"

namespace orvane::infra {

// Bytes from the operating system's secure random source; false when it cannot be read.
bool secure_random(void* out, std::size_t size);

// A random version 4 UUID, 36 lower-case characters.
std::string random_uuid();

class UuidGenerator final : public app::IdGenerator {
public:
    std::string new_id() override { return random_uuid(); }
};

}  // namespace orvane::infra
