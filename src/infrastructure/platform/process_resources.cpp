#include "infrastructure/platform/process_resources.hpp"

#include <malloc.h>
#include <sys/resource.h>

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

void release_free_memory() { ::malloc_trim(0); }

}  // namespace orvane::infra::platform
