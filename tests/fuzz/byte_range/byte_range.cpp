// The Range header of a file request, against files of several sizes: a range that comes back
// lies inside the file, starts where the header says, and only ever shrinks with the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>

#include "host/http/byte_range.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace http = orvane::host::http;
    std::string_view header(reinterpret_cast<const char*>(data), size);
    constexpr std::uint64_t kSizes[] = {0, 1, 2, 1000, 1ull << 40, UINT64_MAX};

    // From the largest file down, beside the range of the next larger one.
    std::optional<http::ByteRange> larger;
    for (auto it = std::rbegin(kSizes); it != std::rend(kSizes); ++it) {
        const std::uint64_t file_size = *it;
        auto range = http::parse_byte_range(header, file_size);
        if (range) {
            if (!header.starts_with("bytes=")) std::abort();
            if (range->start > range->end || range->end >= file_size) std::abort();
            // The same header on a larger file gives the same start and an end no nearer.
            if (it != std::rbegin(kSizes) && (!larger || larger->start != range->start || larger->end < range->end))
                std::abort();
        } else if (larger && larger->start < file_size) {
            std::abort();  // a start inside the smaller file is still served there
        }
        larger = range;
    }
    return 0;
}
