#pragma once
#include <cstdint>

namespace orvane::app {

// A stored file a port has opened for reading, so that a large file can be sent from disk in
// pieces instead of being read into memory. The descriptor stays open while the object lives.
class OpenedFile {
public:
    virtual ~OpenedFile() = default;
    virtual int descriptor() const = 0;
    virtual std::uint64_t size() const = 0;
};

}  // namespace orvane::app
