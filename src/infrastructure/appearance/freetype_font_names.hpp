#pragma once
// Family names read from font files with FreeType.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/appearance/ports.hpp"
#include "domain/appearance/font.hpp"
#include "infrastructure/appearance/freetype_library.hpp"

namespace orvane::infra::appearance {

// The name records of face 0 as FreeType reads them, in table order; none when it does not open
// the data or is not loaded. Whatever the data is: this FreeType also opens WOFF2.
std::optional<std::vector<domain::appearance::NameRecord>> freetype_name_records(FreetypeLibrary& freetype,
                                                                               std::string_view bytes);

// The family name of a font file: its name records through the family rule. WOFF2 data is
// never handed to FreeType and has none.
std::optional<std::string> read_family_name(FreetypeLibrary& freetype, std::string_view bytes);

// Opens FreeType with the first font it reads.
class FreetypeFontNames final : public app::appearance::FontNameReader {
public:
    std::optional<std::string> read_family_name(std::string_view bytes) override;

private:
    FreetypeLibrary freetype_;
};

}  // namespace orvane::infra::appearance
