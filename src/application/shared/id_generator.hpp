#pragma once
#include <string>

namespace orvane::app {

// New random identifiers: version 4 UUIDs, hyphenated lower case.
class IdGenerator {
public:
    virtual ~IdGenerator() = default;
    virtual std::string new_id() = 0;
};

}  // namespace orvane::app
