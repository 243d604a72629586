/*
 * Validates module names and reads a module's kind and stem from its file name; it also recognises
 * file headers and checks download addresses. Names are trimmed first and then tested, and the
 * first rule broken decides the message. Suffix reading works from the end of the name inwards
 * through two tables, container suffixes first and content suffixes after. ASCII case is ignored
 * when matching suffixes and schemes, while the returned stems keep theirs.
 */
#include "domain/shared/module_file.hpp"

#include <array>
#include <cstdio>

#include "domain/shared/text.hpp"

namespace orvane::domain {

namespace {

// Counted in code points, not bytes: 64 Cyrillic letters pass although they take 128 bytes in
// UTF-8.
constexpr std::size_t kMaxNameChars = 64;
constexpr const char* kEmptyOrLong = "Пустое или слишком длинное имя модуля";
constexpr const char* kDots = "Имя модуля не может содержать '..'";
constexpr const char* kSeparator = "Имя модуля не может содержать разделитель пути";
constexpr const char* kBadChar = "Недопустимый символ в имени модуля: ";

// An empty kind means the suffix says nothing about the content. In the table, a compound suffix
// has to stand before its own tail: with ".mybible" first, "X.bbl.mybible" would lose only that
// part and leave "X.bbl".
struct ContainerSuffix {
    std::string_view suffix;
    std::optional<ModuleKind> kind;
};
// Tried in this order; the first that matches wins.
constexpr std::array<ContainerSuffix, 7> kContainerSuffixes = {{
    {".bbl.mybible", ModuleKind::Bible},
    {".sng.sqlite3", ModuleKind::Songbook},
    {".mybible", std::nullopt},
    {".sqlite3", std::nullopt},
    {".sqlite", std::nullopt},
    {".bbli", std::nullopt},
    {".zip", std::nullopt},
}};

struct ContentSuffix {
    std::string_view suffix;
    ModuleKind kind;
};
// Order is free here, since no suffix is the tail of another.
constexpr std::array<ContentSuffix, 8> kContentSuffixes = {{
    {".crossreferences", ModuleKind::CrossReferences},
    {".commentaries", ModuleKind::Commentaries},
    {".subheadings", ModuleKind::Subheadings},
    {".dictionary", ModuleKind::Dictionary},
    {".devotions", ModuleKind::Devotions},
    {".songbook", ModuleKind::Songbook},
    {".bundle", ModuleKind::Bundle},
    {".plan", ModuleKind::Plan},
}};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Whether text ends with a lower-case ASCII suffix, folding only A to Z of the text.
bool ends_with_folded(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    auto tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (ascii_lower(tail[i]) != suffix[i]) return false;
    return true;
}

// The prefix must be given in lower case, as only the text is folded.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (ascii_lower(text[i]) != prefix[i]) return false;
    return true;
}

// Both slash forms count as separators on every platform, and a name that ends in one gives an
// empty segment.
std::string_view last_segment(std::string_view name) {
    auto cut = name.find_last_of("/\\");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool allowed_name_char(char32_t cp) {
    switch (cp) {
        case U' ': case U'\'': case U'(': case U')': case U'+': case U'-': case U'.': case U'_': case U'\u2019':
            return true;
        default:
            return is_alphanumeric(cp);
    }
}

// How a refused character is shown between single quotes.
std::string quoted_char(char32_t cp) {
    std::string shown;
    switch (cp) {
        case U'\t': shown = "\\t"; break;
        case U'\r': shown = "\\r"; break;
        case U'\n': shown = "\\n"; break;
        case U'\0': shown = "\\0"; break;
        default: {
            auto cat = general_category(cp);
            bool hidden = is_grapheme_extend(cp) ||
                          (cp != U' ' && (cat == GeneralCategory::Cc || cat == GeneralCategory::Cf ||
                                          cat == GeneralCategory::Co || cat == GeneralCategory::Cn ||
                                          cat == GeneralCategory::Zl || cat == GeneralCategory::Zp ||
                                          cat == GeneralCategory::Zs));
            if (hidden) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
                shown = buf;
            } else {
                append_utf8(shown, cp);
            }
        }
    }
    return "'" + shown + "'";
}

std::string_view trim_trailing_dots(std::string_view text) {
    while (!text.empty() && text.back() == '.') text.remove_suffix(1);
    return text;
}

}  // namespace

std::variant<ModuleName, std::string> ModuleName::parse(std::string_view text) {
    // The second trim removes blanks uncovered by the dots: "Name ." becomes "Name " and then
    // "Name". A text of dots alone ends up empty and gets the empty-name message, not the one
    // about dots.
    std::string_view name = trim_unicode(trim_trailing_dots(trim_unicode(text)));
    auto chars = decode_utf8(name);
    if (chars.empty() || chars.size() > kMaxNameChars) return std::string(kEmptyOrLong);
    // front() relies on the emptiness test above.
    if (name.front() == '.' || name.find("..") != std::string_view::npos) return std::string(kDots);
    // The character loop would refuse a slash too; testing it earlier gives the more specific
    // message.
    if (name.find_first_of("/\\") != std::string_view::npos) return std::string(kSeparator);
    for (char32_t cp : chars)
        if (!allowed_name_char(cp)) return std::string(kBadChar) + quoted_char(cp);
    return ModuleName(std::string(name));
}

// Applies the name rules only and strips no suffix, so "RST.zip" is accepted whole.
std::variant<ModuleCode, std::string> ModuleCode::stem(std::string_view text) {
    auto parsed = ModuleName::parse(text);
    if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
    return ModuleCode(std::get<ModuleName>(parsed).text());
}

// A name that is nothing but a suffix, such as ".zip", yields an empty rest, not an empty result.
std::optional<StrippedSuffix> strip_module_file_suffix(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (const auto& row : kContainerSuffixes)
        if (ends_with_folded(name, row.suffix))
            return StrippedSuffix{std::string(name.substr(0, name.size() - row.suffix.size())), row.kind};
    return std::nullopt;
}

std::pair<ModuleKind, std::string> module_kind_and_stem(std::string_view file_name) {
    std::string rest(last_segment(file_name));
    ModuleKind kind = ModuleKind::Bible;
    // Each pass shortens the name, so the loop ends. "Songs.sng.sqlite3.zip" first loses ".zip",
    // which sets no kind, then ".sng.sqlite3", which sets Songbook, leaving "Songs". With no
    // kind-setting suffix the kind stays Bible.
    while (auto stripped = strip_module_file_suffix(rest)) {
        if (stripped->kind) kind = *stripped->kind;
        rest = std::move(stripped->rest);
    }
    if (rest.empty()) return {kind, rest};
    // Runs after the containers are off, because the content suffix is hidden behind them:
    // "X.commentaries.SQLite3" gives Commentaries and "X". Only one is removed, so "A.plan.bundle"
    // gives Bundle and "A.plan".
    for (const auto& row : kContentSuffixes)
        if (ends_with_folded(rest, row.suffix)) return {row.kind, rest.substr(0, rest.size() - row.suffix.size())};
    return {kind, rest};
}

std::string module_stem_from_file_name(std::string_view file_name) {
    auto segment = last_segment(file_name);
    // Unlike module_kind_and_stem, this removes a single suffix: "RST.SQLite3.zip" gives
    // "RST.SQLite3".
    if (auto stripped = strip_module_file_suffix(segment)) return stripped->rest;
    auto dot = segment.rfind('.');
    // A dot at position 0 is not treated as the start of an extension, so ".hidden" is returned
    // whole, while "notes.v2.txt" gives "notes.v2".
    if (dot != std::string_view::npos && dot > 0) return std::string(segment.substr(0, dot));
    return std::string(segment);
}

bool is_zip_header(std::string_view bytes) { return bytes.size() >= 4 && bytes.substr(0, 4) == "PK\x03\x04"; }

bool is_sqlite_header(std::string_view bytes) {
    // The explicit length keeps the closing zero byte in the comparison; without it the view would
    // stop at 15 characters.
    return bytes.size() >= 16 && bytes.substr(0, 16) == std::string_view("SQLite format 3\0", 16);
}

bool allowed_download_url(std::string_view address) {
    if (address.empty()) return false;
    // Decoding first matters for the range 0x7F to 0x9F, whose byte values also occur inside
    // ordinary multi-byte characters.
    for (char32_t cp : decode_utf8(address))
        if (is_white_space(cp) || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    std::string_view rest;
    if (starts_with_folded(address, "http://")) rest = address.substr(7);
    else if (starts_with_folded(address, "https://")) rest = address.substr(8);
    else return false;
    // The authority ends at the first slash, backslash, "?" or "#", or at the end of the address.
    // An "@" later in the path is therefore accepted, and one before that point is refused.
    auto authority = rest.substr(0, rest.find_first_of("/?#\\"));
    return !authority.empty() && authority.find('@') == std::string_view::npos;
}

// Swaps the scheme and copies the remainder unchanged; an address with neither scheme gives
// nothing.
std::optional<std::string> alternate_scheme_url(std::string_view address) {
    if (starts_with_folded(address, "https://")) return "http://" + std::string(address.substr(8));
    if (starts_with_folded(address, "http://")) return "https://" + std::string(address.substr(7));
    return std::nullopt;
}

}  // namespace orvane::domain
