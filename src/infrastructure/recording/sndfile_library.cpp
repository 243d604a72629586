/*
 * Expands the shared function list into the libsndfile table's resolve definition.
 */
#include "infrastructure/recording/sndfile_library.hpp"

namespace orvane::infra::recording {

ORVANE_DEFINE_RESOLVE(SndfileApi, ORVANE_SNDFILE_FUNCTIONS)

}  // namespace orvane::infra::recording
