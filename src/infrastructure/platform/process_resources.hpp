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

// Allocations from this size on get pages of their own, returned to the system when freed.
inline constexpr int kOwnPagesFrom = 1 << 20;


// Sets the allocator up so that memory comes back after a burst of large requests: left to
// itself glibc raises its threshold for own pages to the largest block freed so far, and then
// keeps up to twice that free at the top of every thread's heap. Called before any thread starts.
void tune_allocator();

// Hands the free pages inside every thread's heap back to the system. glibc gives each thread a
// heap of its own and a heap keeps what was freed in it: each of the 64 threads for blocking work
// kept the page cache of the last SQLite connection it ran (about 2 MiB), so a thousand song
// edits left some 150 MB resident. Capping the heaps instead costs the I/O threads lock waits.
void release_free_memory();

}  // namespace orvane::infra::platform
