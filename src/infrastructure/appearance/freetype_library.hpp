#pragma once
// FreeType, opened by the first font read instead of when the server starts: with libpng and
// the compression libraries it brings, its pages stay out of a server that gets no fonts.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <optional>
#include <string>

#include "infrastructure/platform/shared_library.hpp"

namespace orvane::infra::appearance {

// Every FreeType function the font reader calls. A call added there is added here.
#define ORVANE_FREETYPE_FUNCTIONS(X) \
    X(FT_Init_FreeType)              \
    X(FT_Done_FreeType)              \
    X(FT_New_Memory_Face)            \
    X(FT_Done_Face)                  \
    X(FT_Get_Sfnt_Name_Count)        \
    X(FT_Get_Sfnt_Name)

// The table; its library is opened by the soname of FreeType 2's library.
ORVANE_FUNCTION_TABLE(FreetypeApi, ORVANE_FREETYPE_FUNCTIONS, "libfreetype.so.6", "FreeType",
                      "orvane_infrastructure::appearance::freetype", "font families are taken from the file names");

// Loaded once; without it a font reads like one FreeType cannot open.
using FreetypeLibrary = platform::LazyLibrary<FreetypeApi>;

}  // namespace orvane::infra::appearance
