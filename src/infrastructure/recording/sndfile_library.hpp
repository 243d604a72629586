#pragma once
// libsndfile, opened when a take is first written, summarised or trimmed instead of when the
// server starts: with the FLAC, Vorbis, Opus and MPEG codecs it links it maps close to a
// megabyte that a server which never records keeps for nothing.
#include <sndfile.h>

#include <memory>
#include <optional>
#include <string>

#include "infrastructure/platform/shared_library.hpp"

namespace orvane::infra::recording {

// Every libsndfile function the recording adapters call. A call added there is added here.
#define ORVANE_SNDFILE_FUNCTIONS(X) \
    X(sf_open)                      \
    X(sf_open_fd)                   \
    X(sf_close)                     \
    X(sf_error)                     \
    X(sf_strerror)                  \
    X(sf_seek)                      \
    X(sf_command)                   \
    X(sf_write_short)               \
    X(sf_readf_short)               \
    X(sf_readf_int)                 \
    X(sf_writef_int)                \
    X(sf_readf_float)               \
    X(sf_writef_float)

// The table; its library is opened by the soname of libsndfile's binary interface, the same since 1.0.
ORVANE_FUNCTION_TABLE(SndfileApi, ORVANE_SNDFILE_FUNCTIONS, "libsndfile.so.1", "libsndfile",
                      "orvane_infrastructure::recording::sndfile", "takes cannot be written, summarised or trimmed");

// Loaded once; a failure ("libsndfile could not be loaded: …") reads to the recording adapters
// like a WAV file they cannot open or create.
using SndfileLibrary = platform::LazyLibrary<SndfileApi>;

}  // namespace orvane::infra::recording
