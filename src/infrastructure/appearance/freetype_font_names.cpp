#include "infrastructure/appearance/freetype_font_names.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <memory>

namespace orvane::infra::appearance {

namespace {
struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
}  // namespace

std::optional<std::vector<domain::appearance::NameRecord>> freetype_name_records(std::string_view bytes) {
    // One library object per call: FreeType libraries are not safe to share between threads.
    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library) != 0) return std::nullopt;
    std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(raw_library);

    FT_Face raw_face = nullptr;
    if (FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &raw_face) != 0)
        return std::nullopt;
    std::unique_ptr<FT_FaceRec_, FaceCloser> face(raw_face);

    std::vector<domain::appearance::NameRecord> records;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face.get());
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name{};
        if (FT_Get_Sfnt_Name(face.get(), i, &name) != 0) continue;
        records.push_back({name.platform_id, name.encoding_id, name.language_id, name.name_id,
                           std::string(reinterpret_cast<const char*>(name.string), name.string_len)});
    }
    return records;
}

std::optional<std::string> read_family_name(std::string_view bytes) {
    // WOFF2 is stored, not parsed: such uploads take their file name's stem as the family.
    if (domain::appearance::is_woff2(bytes)) return std::nullopt;
    auto records = freetype_name_records(bytes);
    if (!records) return std::nullopt;
    return domain::appearance::family_from_name_records(*records);
}

std::optional<std::string> FreetypeFontNames::read_family_name(std::string_view bytes) {
    return appearance::read_family_name(bytes);
}

}  // namespace orvane::infra::appearance
