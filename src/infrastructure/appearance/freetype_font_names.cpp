/*
 * Reads a font's name records through a table of FreeType functions loaded at run time and picks
 * the family name from them. The class passes its own library handle to the free functions, which
 * turn WOFF2 away, open the font from memory, copy the records out and close everything before
 * returning.
 */
#include "infrastructure/appearance/freetype_font_names.hpp"

#include <memory>

namespace orvane::infra::appearance {

namespace {
// Carries the function table because FreeType is reached only through its pointers; the table must
// outlive the unique_ptr.
struct LibraryCloser {
    const FreetypeApi* ft;
    void operator()(FT_Library library) const { ft->FT_Done_FreeType(library); }
};
struct FaceCloser {
    const FreetypeApi* ft;
    void operator()(FT_Face face) const { ft->FT_Done_Face(face); }
};
}  // namespace

std::optional<std::vector<domain::appearance::NameRecord>> freetype_name_records(FreetypeLibrary& freetype,
                                                                               std::string_view bytes) {
    auto api = freetype.api();
    if (!api) return std::nullopt;
    const FreetypeApi& ft = **api;
    // One library object per call: FreeType libraries are not safe to share between threads.
    FT_Library raw_library = nullptr;
    if (ft.FT_Init_FreeType(&raw_library) != 0) return std::nullopt;
    // Declared before face and so destroyed after it: FT_Done_Face needs its library still open.
    std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(raw_library, LibraryCloser{&ft});

    FT_Face raw_face = nullptr;
    // FreeType reads from the caller's buffer without copying it, so bytes must stay valid until
    // the face is closed.
    if (ft.FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                              static_cast<FT_Long>(bytes.size()), 0, &raw_face) != 0)
        return std::nullopt;
    std::unique_ptr<FT_FaceRec_, FaceCloser> face(raw_face, FaceCloser{&ft});

    std::vector<domain::appearance::NameRecord> records;
    const FT_UInt count = ft.FT_Get_Sfnt_Name_Count(face.get());
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name{};
        // An unreadable record is skipped, so the result can hold fewer than count entries.
        if (ft.FT_Get_Sfnt_Name(face.get(), i, &name) != 0) continue;
        // The text belongs to the face and has no terminator, so it is copied by length. It stays
        // in the record's own encoding: "Ab" in UTF-16BE is the four bytes 00 41 00 62, where a C
        // string copy would stop at once.
        records.push_back({name.platform_id, name.encoding_id, name.language_id, name.name_id,
                           std::string(reinterpret_cast<const char*>(name.string), name.string_len)});
    }
    return records;
}

std::optional<std::string> read_family_name(FreetypeLibrary& freetype, std::string_view bytes) {
    // WOFF2 is stored, not parsed: such uploads take their file name's stem as the family.
    if (domain::appearance::is_woff2(bytes)) return std::nullopt;
    auto records = freetype_name_records(freetype, bytes);
    if (!records) return std::nullopt;
    return domain::appearance::family_from_name_records(*records);
}

std::optional<std::string> FreetypeFontNames::read_family_name(std::string_view bytes) {
    // The qualifier is needed: inside the class the plain name finds this member and hides the
    // free function.
    return appearance::read_family_name(freetype_, bytes);
}

}  // namespace orvane::infra::appearance
