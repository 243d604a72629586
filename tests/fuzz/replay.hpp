#pragma once
// The fuzz targets as the replay test sees them: a name, its corpus folder, its entry function.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace orvane::fuzz {

struct Target {
    std::string name;
    std::string corpus;
    int (*entry)(const std::uint8_t* data, std::size_t size);
};

const std::vector<Target>& targets();

// How the test names a target in its output.
inline void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

}  // namespace orvane::fuzz
