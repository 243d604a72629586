#pragma once
// Small font files for tests: the few tables FreeType needs to open a face (head, hhea, maxp,
// hmtx, loca, glyf) with one glyph, and a name table of the records given.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::test {

struct SfntName {
    std::uint16_t platform_id = 3;
    std::uint16_t encoding_id = 1;
    std::uint16_t language_id = 1033;
    std::uint16_t name_id = 1;
    std::string bytes;  // the record's text as stored
};

namespace sfnt_detail {

inline void put16(std::string& out, std::uint32_t v) {
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
}

inline void put32(std::string& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

inline std::string head_table() {
    std::string t;
    put32(t, 0x00010000);  // version
    put32(t, 0x00010000);  // font revision
    put32(t, 0);           // checksum adjustment
    put32(t, 0x5F0F3CF5);  // magic number
    put16(t, 0);           // flags
    put16(t, 1000);        // units per em
    t.append(16, '\0');    // created, modified
    for (int i = 0; i < 4; ++i) put16(t, 0);  // bounding box
    put16(t, 0);  // mac style
    put16(t, 8);  // lowest readable size
    put16(t, 2);  // font direction hint
    put16(t, 0);  // short loca offsets
    put16(t, 0);  // glyph data format
    return t;
}

inline std::string hhea_table() {
    std::string t;
    put32(t, 0x00010000);
    put16(t, 800);             // ascender
    put16(t, 0x10000 - 200);   // descender
    put16(t, 0);               // line gap
    put16(t, 500);             // advance width max
    for (int i = 0; i < 3; ++i) put16(t, 0);  // bearings, extent
    put16(t, 1);               // caret slope rise
    put16(t, 0);               // caret slope run
    for (int i = 0; i < 5; ++i) put16(t, 0);  // caret offset, reserved
    put16(t, 0);               // metric data format
    put16(t, 1);               // horizontal metrics
    return t;
}

inline std::string maxp_table() {
    std::string t;
    put32(t, 0x00010000);
    put16(t, 1);  // glyphs
    for (int i = 0; i < 13; ++i) put16(t, 0);
    return t;
}

inline std::string hmtx_table() {
    std::string t;
    put16(t, 500);
    put16(t, 0);
    return t;
}

// One triangle, so that converters such as woff2_compress keep a real outline.
inline std::string glyf_table() {
    std::string t;
    put16(t, 1);  // contours
    put16(t, 0);
    put16(t, 0);
    put16(t, 500);
    put16(t, 700);
    put16(t, 2);  // last point of the contour
    put16(t, 0);  // no instructions
    t += "\x01\x01\x01";  // three points on the curve, coordinates as 16-bit deltas
    for (std::uint32_t x : {0u, 500u, 0x10000u - 250u}) put16(t, x);
    for (std::uint32_t y : {0u, 0u, 700u}) put16(t, y);
    t += '\0';  // short loca offsets count in words
    return t;
}

inline std::string loca_table() {
    std::string t;
    put16(t, 0);
    put16(t, static_cast<std::uint32_t>(glyf_table().size() / 2));
    return t;
}

inline std::string name_table(const std::vector<SfntName>& names) {
    std::string t;
    put16(t, 0);
    put16(t, static_cast<std::uint32_t>(names.size()));
    put16(t, static_cast<std::uint32_t>(6 + 12 * names.size()));
    std::string strings;
    for (const auto& n : names) {
        put16(t, n.platform_id);
        put16(t, n.encoding_id);
        put16(t, n.language_id);
        put16(t, n.name_id);
        put16(t, static_cast<std::uint32_t>(n.bytes.size()));
        put16(t, static_cast<std::uint32_t>(strings.size()));
        strings += n.bytes;
    }
    return t + strings;
}

}  // namespace sfnt_detail

// UTF-8 text as UTF-16 big-endian.
inline std::string utf16be(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
        std::uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            sfnt_detail::put16(out, 0xD800 + (cp >> 10));
            sfnt_detail::put16(out, 0xDC00 + (cp & 0x3FF));
        } else {
            sfnt_detail::put16(out, cp);
        }
    }
    return out;
}

// A Windows US English record (platform 3, encoding 1, language 1033) of the given name id.
inline SfntName windows_name(std::uint16_t name_id, std::string_view utf8) {
    return {3, 1, 1033, name_id, utf16be(utf8)};
}

// A font file whose first four bytes are `signature`: "\0\1\0\0" (TrueType), "true" or "OTTO".
// Without CFF data an "OTTO" file is one FreeType refuses.
inline std::string sfnt_font(const std::vector<SfntName>& names,
                             std::string_view signature = std::string_view("\0\1\0\0", 4)) {
    using namespace sfnt_detail;
    // In tag order, as the table directory wants them.
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"glyf", glyf_table()}, {"head", head_table()}, {"hhea", hhea_table()},      {"hmtx", hmtx_table()},
        {"loca", loca_table()}, {"maxp", maxp_table()}, {"name", name_table(names)},
    };
    std::string out(signature);
    put16(out, static_cast<std::uint32_t>(tables.size()));
    put16(out, 64);  // search range: 4 tables at most in a power of two, times 16
    put16(out, 2);
    put16(out, static_cast<std::uint32_t>(tables.size() * 16 - 64));
    std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
    std::string data;
    for (const auto& [tag, body] : tables) {
        out += tag;
        put32(out, 0);  // checksum: FreeType does not check it
        put32(out, offset + static_cast<std::uint32_t>(data.size()));
        put32(out, static_cast<std::uint32_t>(body.size()));
        data += body;
        data.append((4 - data.size() % 4) % 4, '\0');
    }
    return out + data;
}

}  // namespace orvane::test
