#pragma once
// LAME, opened by the first render instead of when the server starts.
#include <lame/lame.h>

#include <optional>
#include <string>

#include "infrastructure/platform/shared_library.hpp"

namespace orvane::infra::audio::player::render {

// Every LAME function the encoder calls. A call added there is added here.
#define ORVANE_LAME_FUNCTIONS(X)          \
    X(lame_init)                          \
    X(lame_close)                         \
    X(lame_set_num_channels)              \
    X(lame_set_in_samplerate)             \
    X(lame_set_brate)                     \
    X(lame_set_quality)                   \
    X(lame_init_params)                   \
    X(lame_encode_buffer)                 \
    X(lame_encode_buffer_interleaved)     \
    X(lame_encode_flush_nogap)

// The table; its library is opened by the soname of LAME's library, the same since 3.98.
ORVANE_FUNCTION_TABLE(LameApi, ORVANE_LAME_FUNCTIONS, "libmp3lame.so.0", "LAME",
                      "orvane_infrastructure::audio::lame", "pitch-shifted renders cannot be encoded");

// Loaded once; a failure ("LAME could not be loaded: …") fails the render.
using LameLibrary = platform::LazyLibrary<LameApi>;

}  // namespace orvane::infra::audio::player::render
