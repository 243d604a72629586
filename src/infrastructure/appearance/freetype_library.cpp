/*
 * Expands the FreeType function list into the resolve definition for FreetypeApi.
 */
#include "infrastructure/appearance/freetype_library.hpp"

namespace orvane::infra::appearance {

ORVANE_DEFINE_RESOLVE(FreetypeApi, ORVANE_FREETYPE_FUNCTIONS)

}  // namespace orvane::infra::appearance
