#pragma once
// FFTW, opened by the first pitch shift instead of when the server starts.
#include <fftw3.h>

#include <optional>
#include <string>

#include "infrastructure/platform/shared_library.hpp"

namespace orvane::infra::audio::player::pv {

// Every FFTW function the shift calls. A call added there is added here.
#define ORVANE_FFTW_FUNCTIONS(X) \
    X(fftw_plan_dft_1d)          \
    X(fftw_destroy_plan)         \
    X(fftw_execute_dft)

// The table; its library is opened by the soname of FFTW 3's double-precision library.
ORVANE_FUNCTION_TABLE(FftwApi, ORVANE_FFTW_FUNCTIONS, "libfftw3.so.3", "FFTW",
                      "orvane_infrastructure::audio::fftw", "pitch-shifted renders cannot be made");

// Loaded once; a failure ("FFTW could not be loaded: …") fails the shift like any other.
using FftwLibrary = platform::LazyLibrary<FftwApi>;

}  // namespace orvane::infra::audio::player::pv
