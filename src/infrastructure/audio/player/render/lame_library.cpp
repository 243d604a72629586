/*
 * Instantiates the macro-made resolve code for the table of LAME functions.
 */
#include "infrastructure/audio/player/render/lame_library.hpp"

namespace orvane::infra::audio::player::render {

ORVANE_DEFINE_RESOLVE(LameApi, ORVANE_LAME_FUNCTIONS)

}  // namespace orvane::infra::audio::player::render
