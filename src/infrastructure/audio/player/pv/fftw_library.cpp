/*
 * Expands the resolve macro for the FFTW table over its function list.
 */
#include "infrastructure/audio/player/pv/fftw_library.hpp"

namespace orvane::infra::audio::player::pv {

ORVANE_DEFINE_RESOLVE(FftwApi, ORVANE_FFTW_FUNCTIONS)

}  // namespace orvane::infra::audio::player::pv
