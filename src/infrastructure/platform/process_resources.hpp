#pragma once
// What the process asks of the system for itself: descriptors, and memory given back.
#include <cstdint>

namespace orvane::infra::platform {

struct OpenFileLimit {
    std::uint64_t soft = 0;
    std::uint64_t hard = 0;
};

// Raises the soft limit of open files to the hard one, so that many screens and tablets never
// run out of descriptors where the system would allow more. The limits now in force.
OpenFileLimit raise_open_file_limit();
// The limits in force.
OpenFileLimit open_file_limit();
// How many descriptors the process holds now.
std::uint64_t open_descriptors();

// Hands the allocator's free pages back to the system, so that a burst of large requests does
// not stay resident after it is over. Takes milliseconds: call it off the I/O threads.
void release_free_memory();

}  // namespace orvane::infra::platform
