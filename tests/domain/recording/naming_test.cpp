/*
 * Checks how a recorded take gets its names. The service date and the typed name are cleaned
 * separately and joined with an extension into a file name, from which the offered MP3 name and
 * the path of the trimmed copy are derived. The current time is passed in as UTC milliseconds, so
 * the fallback date here is fixed by kNow. A Take is finally turned into the entry shown in the
 * list of recordings.
 */
#include "domain/recording/naming.hpp"

#include <gtest/gtest.h>

#include "domain/recording/recording_track.hpp"

namespace orvane::domain::recording {
namespace {

// 2024-03-05T12:00:00Z
constexpr std::uint64_t kNow = 1709640000000ULL;

// After trimming, only the pattern of four, two and two ASCII digits joined by hyphens is checked.
// Anything else gives the UTC date of the moment passed in.
TEST(ServiceDate, KeepsTheShapeAndFallsBackToTodaysUtcDate) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"2025-02-26", "2025-02-26"},
        {"  2025-13-40 ", "2025-13-40"},  // ranges are not checked
        {"26.02.2025", "2024-03-05"},
        {"2025-2-26", "2024-03-05"},
        {"2025/02/26", "2024-03-05"},
        {"", "2024-03-05"},
        {"２025-02-26", "2024-03-05"},  // a full-width digit is no ASCII digit
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_service_date(c.text, kNow), c.expected) << c.text;
    EXPECT_EQ(utc_date(0), "1970-01-01");
    // 2000 is a leap year although it is a century, because it divides by 400.
    EXPECT_EQ(utc_date(951782400000ULL), "2000-02-29");
}

TEST(FileNameRule, ReplacesWhatFileSystemsAndPathChecksRefuse) {
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"Проповедь 1", "Проповедь 1"},
        {"a/b:c", "a_b_c"},
        {"\"*<>?\\|", "_______"},
        {std::string("a\0b", 3), "a_b"},
        {"tab\there\nline", "tab_here_line"},
        {"del\x7f", "del_"},
        {"c1\xc2\x85x", "c1_x"},    // U+0085, a C1 control
        {"nbsp\xc2\xa0ok", "nbsp\xc2\xa0ok"},  // U+00A0 stays
        {"bad\xff", "bad_"},        // not UTF-8
        {"   ", "track"},
        {"", "track"},
        {"  padded  ", "padded"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_filename(c.name), c.expected) << c.name;
}

TEST(FileNameRule, LongNamesAreCutAtACharacterBoundary) {
    std::string name;
    for (int i = 0; i < 200; ++i) name += "я";  // 400 bytes
    auto file = wav_file_name("2025-02-26", name, kNow);
    // The name stops kNumberingRoom bytes short of the limit, so that many bytes can still be
    // added to it.
    EXPECT_LE(file.size() + kNumberingRoom, kMaxFileNameBytes);
    EXPECT_EQ(file.substr(0, 11), "2025-02-26-");
    EXPECT_EQ(file.substr(file.size() - 4), ".wav");
    // The date and its hyphen take 11 bytes and ".wav" takes 4, which makes the 15; the rest is
    // the cut name.
    auto part = file.substr(11, file.size() - 15);
    EXPECT_EQ(part.size() % 2, 0u) << "a two-byte letter was cut in half";
    EXPECT_EQ(wav_file_name(" 2025-02-26 ", "Утро", kNow), "2025-02-26-Утро.wav");
    // The date and the name fall back independently of each other.
    EXPECT_EQ(recording_file_name("x", "", "mp3", kNow), "2024-03-05-track.mp3");
}

TEST(OfferedName, ReplacesOnlyTheLastExtension) {
    struct Case {
        const char* full;
        const char* expected;
    } cases[] = {
        {"2025-02-26-a.wav", "2025-02-26-a.mp3"},
        {"a.b.wav", "a.b.mp3"},
        {".wav", ".wav.mp3"},
        {"noext", "noext.mp3"},
        {"  ", "recording.mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(offered_mp3_name(c.full), c.expected) << c.full;
}

TEST(TrimmedPath, SitsBesideTheTake) {
    EXPECT_EQ(trimmed_path_for("/rec/2025-02-26-a.wav"), std::filesystem::path("/rec/2025-02-26-a-trimmed.wav"));
    // A stem that is not UTF-8 is replaced as a whole by "recording", not byte by byte as
    // sanitize_filename does; the folder stays.
    EXPECT_EQ(trimmed_path_for("/rec/bad\xff.wav"), std::filesystem::path("/rec/recording-trimmed.wav"));
}

TEST(TakeRecord, BecomesAnUntrimmedListEntry) {
    Take take{"rec-1", "Утро", "2025-02-26-Утро.wav", "2025-02-26", "/rec/2025-02-26-Утро.wav", {0.5, 0.6, 0.7}, 12.5};
    auto t = take.into_track();
    // The range runs from 0.0 to the full 12.5, so nothing is cut yet, and there is no trimmed
    // path.
    EXPECT_EQ(t, (RecordingTrack{"rec-1", "2025-02-26", "Утро", "2025-02-26-Утро.wav", 12.5, 0.0, 12.5, false,
                                 std::nullopt, {0.5, 0.6, 0.7}}));
    // The result has at least three values: an empty list gets a fixed pattern, a short one
    // repeats its last value, and a longer one is not shortened.
    EXPECT_EQ(take_peaks({}), (std::vector<double>{0.12, 0.35, 0.22}));
    EXPECT_EQ(take_peaks({0.4}), (std::vector<double>{0.4, 0.4, 0.4}));
    EXPECT_EQ(take_peaks({0.4, 0.5}), (std::vector<double>{0.4, 0.5, 0.5}));
    EXPECT_EQ(take_peaks({1, 2, 3, 4}).size(), 4u);
}

}  // namespace
}  // namespace orvane::domain::recording
