/*
 * Checks the mapping between book codes and module book numbers, and the values built from a
 * module's own data. Several spellings of a code may lead to one number, but a number leads back
 * to one code, so codes survive the round trip and aliases do not. Book::from_module_row takes its
 * code from the number and fills blank names from what is left, while Translation::from_module
 * falls back to the module's code.
 */
#include "domain/scripture/book.hpp"

#include <gtest/gtest.h>

#include "domain/scripture/translation.hpp"

namespace orvane::domain::scripture {
namespace {

TEST(BookCodes, CodesTurnIntoNumbersThroughCaseAndAliases) {
    struct Case {
        const char* code;
        // No value means that the code is not known.
        std::optional<std::uint32_t> number;
    };
    // "1COR" and "1CO" are two spellings of 530. Case is ignored but spaces are not trimmed, so "
    // JHN" is unknown. "UNK" has no number either, although book_num_to_code returns it.
    const Case cases[] = {
        {"gen", 10u},   {"Jhn", 500u},  {"JHN", 500u},   {"1thes", 590u}, {"2THES", 600u}, {"1cor", 530u},
        {"1CO", 530u},  {"3jhn", 710u}, {"S3Y", 323u},   {"s3y", 323u},   {"NAH", 410u},   {"2ES", 165u},
        {"3es", 468u},  {"REV", 730u},  {" JHN", {}},    {"JHN ", {}},    {"", {}},        {"JOH", {}},
        {"NAM", {}},    {"John", {}},   {"UNK", {}},     {"1CORX", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(book_code_to_num(c.code), c.number);
    }
}

TEST(BookCodes, UpperCasingIsFullUnicodeNotAscii) {
    // "ſ" (long s) upper-cases to "S" only under the full mapping.
    EXPECT_EQ(book_code_to_num("\xC5\xBF" "3y"), 323u);
    // Cyrillic look-alikes are other letters.
    EXPECT_EQ(book_code_to_num("\xD0\x93" "EN"), std::nullopt);
}

TEST(BookCodes, NumbersTurnIntoCodesAndEveryCodeComesBack) {
    EXPECT_EQ(book_num_to_code(10), "GEN");
    EXPECT_EQ(book_num_to_code(730), "REV");
    for (std::uint32_t n : {0u, 15u, 465u, 999u}) EXPECT_EQ(book_num_to_code(n), "UNK") << n;
    int known = 0;
    // The scan also covers the gaps between known numbers, and each number that has a code must
    // come back from that code.
    for (std::uint32_t n = 0; n <= 1000; ++n) {
        auto code = book_num_to_code(n);
        if (code == "UNK") continue;
        ++known;
        EXPECT_EQ(book_code_to_num(code), n) << code;
    }
    // The round trip alone would not notice an entry missing from the table; this count does.
    EXPECT_EQ(known, 83);
}

TEST(BookFromModuleRow, TrimsNamesFallsBackAndSplitsTheTestaments) {
    struct Case {
        const char* label;
        std::uint32_t number;
        const char* short_name;
        const char* long_name;
        Book expected;
    };
    // A blank long name takes the short one and the other way round; with both blank, the code
    // stands in. Tabs and U+00A0 count as blank. The testament follows from the number alone: 468
    // is still old and 470 is new, so even the unknown 999 counts as new.
    const Case cases[] = {
        {"names trimmed", 500, " Ин ", "Евангелие от Иоанна", {"JHN", "Евангелие от Иоанна", "Ин", 21, true}},
        {"blank long name", 10, "Быт", " \t", {"GEN", "Быт", "Быт", 21, false}},
        {"blank short name", 10, "\xC2\xA0", "Бытие", {"GEN", "Бытие", "Бытие", 21, false}},
        {"both blank", 230, " ", "", {"PSA", "PSA", "PSA", 21, false}},
        {"unknown number", 999, "", "", {"UNK", "UNK", "UNK", 21, true}},
        {"last old testament book", 468, "3Езд", "", {"3ES", "3Езд", "3Езд", 21, false}},
        {"first new testament book", 470, "Мф", "", {"MAT", "Мф", "Мф", 21, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Book::from_module_row(c.number, c.short_name, c.long_name, 21), c.expected);
    }
}

TEST(TranslationFromModule, NameIsTheDescriptionUnlessEmpty) {
    auto plain = Translation::from_module("KJV", "", "en", true, "/m/KJV.SQLite3");
    EXPECT_EQ(plain, (Translation{"KJV", "KJV", "KJV", "en", "/m/KJV.SQLite3", true}));
    // Only an empty description falls back to the code. A blank one is kept, unlike the blank
    // names of a Book.
    auto blanks = Translation::from_module("KJV", "   ", "en", false, "x");
    EXPECT_EQ(blanks.name, "   ");
    EXPECT_EQ(blanks.short_name, "KJV");
    EXPECT_EQ(Translation::from_module("RST+", "Синодальный", "ru", false, "p").name, "Синодальный");
}

}  // namespace
}  // namespace orvane::domain::scripture
