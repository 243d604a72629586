#pragma once
#include <string>

namespace orvane::domain {

// Opaque JSON held as text inside domain records; only outer layers look inside it.
using RawJson = std::string;

}  // namespace orvane::domain
