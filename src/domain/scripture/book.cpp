/*
 * Translates between book numbers and three-character codes, and builds a Book from a module's
 * row. Both directions scan the same constant table, so a listed code and its number lead back to
 * each other; a second table adds longer spellings for input alone. from_module_row looks up the
 * code first and then uses it as the last resort for missing names.
 */
#include "domain/scripture/book.hpp"

#include <array>
#include <utility>

#include "domain/shared/text.hpp"

namespace orvane::domain::scripture {

namespace {

struct BookRow {
    std::uint32_t number;
    std::string_view code;
};

// Codes must be upper case, since input is upper-cased before it is compared. The size must match
// the row count: spare rows would hold number 0 and an empty code, and an empty input would match
// them.
constexpr std::array<BookRow, 83> kBooks{{
    {10, "GEN"},  {20, "EXO"},  {30, "LEV"},  {40, "NUM"},  {50, "DEU"},  {60, "JOS"},  {70, "JDG"},
    {80, "RUT"},  {90, "1SA"},  {100, "2SA"}, {110, "1KI"}, {120, "2KI"}, {130, "1CH"}, {140, "2CH"},
    {145, "MAN"}, {150, "EZR"}, {160, "NEH"}, {165, "2ES"}, {170, "TOB"}, {180, "JDT"}, {190, "EST"},
    {192, "ESG"}, {220, "JOB"}, {230, "PSA"}, {240, "PRO"}, {250, "ECC"}, {260, "SNG"}, {270, "WIS"},
    {280, "SIR"}, {290, "ISA"}, {300, "JER"}, {310, "LAM"}, {315, "LJE"}, {320, "BAR"}, {323, "S3Y"},
    {325, "SUS"}, {330, "EZK"}, {340, "DAN"}, {345, "BEL"}, {350, "HOS"}, {360, "JOL"}, {370, "AMO"},
    {380, "OBA"}, {390, "JON"}, {400, "MIC"}, {410, "NAH"}, {420, "HAB"}, {430, "ZEP"}, {440, "HAG"},
    {450, "ZEC"}, {460, "MAL"}, {462, "1MA"}, {464, "2MA"}, {466, "3MA"}, {467, "4MA"}, {468, "3ES"},
    {470, "MAT"}, {480, "MRK"}, {490, "LUK"}, {500, "JHN"}, {510, "ACT"}, {520, "ROM"}, {530, "1CO"},
    {540, "2CO"}, {550, "GAL"}, {560, "EPH"}, {570, "PHP"}, {580, "COL"}, {590, "1TH"}, {600, "2TH"},
    {610, "1TI"}, {620, "2TI"}, {630, "TIT"}, {640, "PHM"}, {650, "HEB"}, {660, "JAS"}, {670, "1PE"},
    {680, "2PE"}, {690, "1JN"}, {700, "2JN"}, {710, "3JN"}, {720, "JUD"}, {730, "REV"},
}};

// Accepted on the way in only; never produced.
constexpr std::array<BookRow, 11> kAliases{{
    {590, "1THES"}, {600, "2THES"}, {530, "1COR"}, {540, "2COR"}, {610, "1TIM"}, {620, "2TIM"},
    {670, "1PET"}, {680, "2PET"}, {690, "1JHN"}, {700, "2JHN"}, {710, "3JHN"},
}};

// Tests for emptiness only, so names must be trimmed beforehand or a blank one would win.
std::string or_fallback(std::string_view first, std::string_view second, std::string_view last) {
    if (!first.empty()) return std::string(first);
    if (!second.empty()) return std::string(second);
    return std::string(last);
}

}  // namespace

std::optional<std::uint32_t> book_code_to_num(std::string_view code) {
    // Makes the lookup ignore case: "gen" finds 10, and "1cor" falls through to the aliases and
    // finds 530.
    auto upper = unicode_upper(code);
    for (const auto& row : kBooks)
        if (row.code == upper) return row.number;
    for (const auto& row : kAliases)
        if (row.code == upper) return row.number;
    return std::nullopt;
}

// Does not search the aliases, so 530 gives "1CO" even if the book came in as "1COR". An unlisted
// number gives the unknown code instead of failing.
std::string book_num_to_code(std::uint32_t number) {
    for (const auto& row : kBooks)
        if (row.number == number) return std::string(row.code);
    return kUnknownBookCode;
}

Book Book::from_module_row(std::uint32_t number, std::string_view short_name, std::string_view long_name,
                           std::uint32_t chapters_count) {
    Book book;
    book.code = book_num_to_code(number);
    auto short_trimmed = trim_unicode(short_name);
    auto long_trimmed = trim_unicode(long_name);
    // Each name falls back to the other before the code: a short name " Gen " with a blank long
    // one makes both "Gen", and two blank names for number 10 make both "GEN".
    book.name = or_fallback(long_trimmed, short_trimmed, book.code);
    book.short_name = or_fallback(short_trimmed, long_trimmed, book.code);
    book.chapters_count = chapters_count;
    // Decided by the number alone, so a book missing from the table is still assigned a testament.
    book.new_testament = number >= kFirstNewTestamentNumber;
    return book;
}

}  // namespace orvane::domain::scripture
