// An uploaded font's family: the file through FreeType's name table and the family rule, the
// same bytes read as name records of their own, and the CSS family screens load it under. A
// family that comes back is valid UTF-8 and not blank; a CSS family is letters, digits, "-" and
// single spaces between words, and nothing else that CSS would read as syntax.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "domain/appearance/font.hpp"
#include "domain/shared/text.hpp"
#include "host/http/url.hpp"
#include "infrastructure/appearance/freetype_font_names.hpp"

namespace {

namespace dom = orvane::domain::appearance;

void check(bool ok) {
    if (!ok) std::abort();
}

void check_css(const std::string& css) {
    check(orvane::host::http::valid_utf8(css) && !css.empty());
    check(css.front() != ' ' && css.back() != ' ' && css.find("  ") == std::string::npos);
    for (unsigned char c : css)
        check(c >= 0x80 || c == ' ' || c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
              (c >= 'A' && c <= 'Z'));
}

void check_family(const std::optional<std::string>& family) {
    if (!family) return;
    check(orvane::host::http::valid_utf8(*family) && !orvane::domain::is_blank(*family));
    check_css(dom::css_family(*family));
}

// Records of the form: platform, encoding, language, name id (two bytes each), a length byte,
// then that many bytes of text.
std::vector<dom::NameRecord> records_of(std::string_view data) {
    std::vector<dom::NameRecord> records;
    auto u16 = [&](std::size_t at) {
        return std::uint16_t((static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]));
    };
    std::size_t at = 0;
    while (at + 9 <= data.size()) {
        dom::NameRecord r{u16(at), u16(at + 2), u16(at + 4), u16(at + 6), {}};
        std::size_t length = static_cast<unsigned char>(data[at + 8]);
        at += 9;
        r.bytes = std::string(data.substr(at, length));
        at += r.bytes.size();
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static orvane::infra::appearance::FreetypeLibrary freetype;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    auto family = orvane::infra::appearance::read_family_name(freetype, bytes);
    check_family(family);
    if (dom::is_woff2(bytes)) check(!family);

    check_family(dom::family_from_name_records(records_of(bytes)));
    if (auto decoded = dom::decode_utf16be(bytes)) check(orvane::host::http::valid_utf8(*decoded));
    // A file name's stem is any text the client sent.
    check_css(dom::css_family(bytes));
    return 0;
}
