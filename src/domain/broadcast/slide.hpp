#pragma once
#include <string>

#include "domain/shared/raw_json.hpp"

namespace orvane::domain::broadcast {

// The unit every screen shows: an id and the slide's whole JSON object as text.
struct Slide {
    std::string id;
    RawJson payload;

    bool operator==(const Slide&) const = default;
};

}  // namespace orvane::domain::broadcast
