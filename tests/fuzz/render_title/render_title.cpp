// A track title as any tag may carry it, through the suffix rule, the rendered title and the
// file name a render is written under. Nothing may crash, and the file name must always be one
// safe name of at most 255 bytes ending in ".mp3", numbered or not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "domain/media/render.hpp"
#include "infrastructure/fs/path_safety.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    const std::string title(reinterpret_cast<const char*>(data), size);
    const auto split = domain::media::split_title_suffix(title);
    if (split.semitones < -6 || split.semitones > 6) std::abort();
    for (std::int32_t shift : {-6, 1, 6}) {
        const auto rendered = domain::media::rendered_title(split.base, split.semitones + shift);
        for (unsigned copy : {1u, 2u, 1000u}) {
            const auto name = domain::media::render_file_name(rendered, copy);
            if (name.size() > 255 || !name.ends_with(".mp3") || !infra::fs::is_safe_file_name(name)) std::abort();
        }
    }
    return 0;
}
