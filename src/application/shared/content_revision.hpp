#pragma once
#include <cstdint>

namespace orvane::app {

// One shared counter of content changes (songs, Bible modules, plans).
class ContentRevision {
public:
    virtual ~ContentRevision() = default;
    virtual std::uint64_t revision() const = 0;
    virtual void bump() = 0;
};

}  // namespace orvane::app
