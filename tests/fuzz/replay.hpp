#pragma once
// The fuzz targets as the replay test sees them: a name, its corpus folder, its entry function.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::fuzz {

struct Target {
    std::string name;
    std::string corpus;
    int (*entry)(const std::uint8_t* data, std::size_t size);
};

const std::vector<Target>& targets();

}  // namespace orvane::fuzz
