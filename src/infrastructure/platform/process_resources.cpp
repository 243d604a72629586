#include "infrastructure/platform/process_resources.hpp"

#include <malloc.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

namespace orvane::infra::platform {

namespace {
// Linux caps descriptors at fs.nr_open even when the hard limit reads as unlimited.
rlim_t system_ceiling() {
    std::ifstream in("/proc/sys/fs/nr_open");
    unsigned long long n = 0;
    if (in >> n && n > 0) return static_cast<rlim_t>(n);
    return 1 << 20;
}
}  // namespace

OpenFileLimit raise_open_file_limit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return {};
    rlim_t wanted = lim.rlim_max == RLIM_INFINITY ? system_ceiling() : lim.rlim_max;
    if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < wanted) {
        rlimit raised{wanted, lim.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) lim.rlim_cur = wanted;
    }
    return {static_cast<std::uint64_t>(lim.rlim_cur), static_cast<std::uint64_t>(lim.rlim_max)};
}

OpenFileLimit open_file_limit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return {};
    return {static_cast<std::uint64_t>(lim.rlim_cur), static_cast<std::uint64_t>(lim.rlim_max)};
}

std::uint64_t open_descriptors() {
    std::error_code ec;
    std::uint64_t n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n > 0 ? n - 1 : 0;  // the iterator's own descriptor
}

void tune_allocator() {
    // A fixed threshold also fixes the trim threshold at its default, so free heap tops go back.
    ::mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
}

void release_free_memory() { ::malloc_trim(0); }

}  // namespace orvane::infra::platform
