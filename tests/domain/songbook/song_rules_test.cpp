/*
 * Pins how a number is read out of song numbers and part labels, and when there is none to read.
 */
#include <gtest/gtest.h>

#include "domain/songbook/song.hpp"

namespace orvane::domain::songbook {
namespace {

TEST(SongRules, SortNumberCountsDigitsThenOneLetter) {
    struct Case {
        const char* number;
        std::optional<double> sort;
    };
    // The letter's place in its alphabet adds tenths: "12b" gives 12 + 0.2, "12z" gives 12 + 2.6 =
    // 14.6. Cyrillic counts only from а to и, without ё, so "12к" stays 12.
    const Case cases[] = {
        {"12", 12},       {"007", 7},      {"12а", 12.1},  {"12 А", 12.1}, {"12b", 12.2}, {"12B", 12.2},
        {"12и", 12.9},    {"12к", 12},     {"12ё", 12},    {"12-1", 12},   {"12z", 14.6}, {"5 (2)", 5},
        {"б/н", std::nullopt}, {"A12", std::nullopt}, {"", std::nullopt}, {" 12", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = sort_number(c.number);
        ASSERT_EQ(got.has_value(), c.sort.has_value()) << c.number;
        if (got) EXPECT_DOUBLE_EQ(*got, *c.sort) << c.number;
    }
}

TEST(SongRules, LabelNumberIsTheTrailingDigitRun) {
    struct Case {
        const char* label;
        std::optional<std::int64_t> number;
    };
    // Digits count only at the very end, and a run too large for 64 bits gives no number instead
    // of a wrapped one.
    const Case cases[] = {
        {"Куплет 2", 2}, {"Куплет 02", 2}, {"Verse 10", 10}, {"3", 3}, {"Припев", std::nullopt},
        {"1 куплет", std::nullopt}, {"Куплет 2a", std::nullopt}, {"", std::nullopt},
        {"x 9223372036854775807", INT64_MAX}, {"x 9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(label_number(c.label), c.number) << c.label;
}

}  // namespace
}  // namespace orvane::domain::songbook
