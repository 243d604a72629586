// The editor's song draft: any JSON body gives a draft, never a crash; unreadable "parts" leave
// the draft without parts and say why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/dto/song_draft.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace http = orvane::host::http;
    auto parsed = http::parse_strict(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed.value) return 0;
    auto read = orvane::host::dto::read_song_draft(*parsed.value);
    if (read.parts_error && (read.parts_error->empty() || !read.draft.parts.empty())) std::abort();
    if (orvane::host::dto::draft_from_json(*parsed.value).parts.size() != read.draft.parts.size()) std::abort();
    return 0;
}
