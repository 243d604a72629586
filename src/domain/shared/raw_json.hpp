#pragma once
#include <string>

namespace orvane::domain {

// JSON kept as its text inside domain records; only the outer layers look inside.
using RawJson = std::string;

}  // namespace orvane::domain
