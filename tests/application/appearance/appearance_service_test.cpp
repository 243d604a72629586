/*
 * Runs the background service against in-memory ports and checks how uploads are named, what is
 * refused, which entries reach the index and what removal and reset leave behind. A test prepares
 * the fake repository, makes a service from it, and then compares the service's list with the
 * files, index writes and removals the repository recorded. All services made within one test
 * share one repository and one id counter, so what an earlier service left there is still present
 * for the next.
 */
#include "application/appearance/appearance_service.hpp"

#include <gtest/gtest.h>

#include "application/appearance/fake_appearance_ports.hpp"
#include "domain/appearance/file_names.hpp"

namespace orvane::app::appearance {
namespace {

using domain::appearance::BackgroundKind;
using testing::CountingIds;
using testing::MemoryBackgrounds;

class AppearanceServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryBackgrounds> repo = std::make_shared<MemoryBackgrounds>();
    std::shared_ptr<CountingIds> ids = std::make_shared<CountingIds>();

    AppearanceService make() { return AppearanceService(repo, ids); }
    static std::vector<std::string> ids_of(const std::vector<Background>& list) {
        std::vector<std::string> out;
        for (const auto& b : list) out.push_back(b.id);
        return out;
    }
};

TEST_F(AppearanceServiceTest, UploadNamesTheEntryAndItsFileByTheRules) {
    struct Case {
        std::string file_name;
        std::optional<std::string> content_type;
        std::optional<std::string> display_name;
        std::string name;
        BackgroundKind kind;
        std::string stored_suffix;
    };
    // Only the last path component counts, and its extension decides the kind before the content
    // type does: clip.MOV stays a video despite image/png. A blank display name gives way to the
    // stem, and a blank stem to the default name. In the stored name each unsupported character
    // becomes one underscore, so the four letters and the space of the first case give five. A
    // blank file name is stored as background.jpg even when the content type makes it a video.
    const Case cases[] = {
        {"Зима 2024.jpg", std::nullopt, std::nullopt, "Зима 2024", BackgroundKind::Image, "_____2024.jpg"},
        {"sunset.png", std::nullopt, std::string("  Закат  "), "Закат", BackgroundKind::Image, "sunset.png"},
        {"sunset.png", std::nullopt, std::string("   "), "sunset", BackgroundKind::Image, "sunset.png"},
        {"   ", std::string("image/png"), std::nullopt, "Мой фон", BackgroundKind::Image, "background.jpg"},
        {"", std::string("video/webm"), std::nullopt, "Мой фон", BackgroundKind::Video, "background.jpg"},
        {"photo", std::string("image/png"), std::nullopt, "photo", BackgroundKind::Image, "photo"},
        {"clip.MOV", std::string("image/png"), std::nullopt, "clip", BackgroundKind::Video, "clip.MOV"},
        {"../../up/.hidden.webm", std::nullopt, std::nullopt, ".hidden", BackgroundKind::Video, ".hidden.webm"},
        {"  .jpg", std::nullopt, std::nullopt, "Мой фон", BackgroundKind::Image, "__.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name);
        auto service = make();
        // The expected ids are fixed, so the counter starts over for each case; otherwise the
        // second case would draw id3 and id4.
        ids->next = 0;
        auto uploaded = service.upload(c.file_name, c.content_type, "bytes", c.display_name);
        ASSERT_TRUE(uploaded);
        // Two draws: the file's identifier first, then the entry's.
        EXPECT_EQ(uploaded->id, "bg-id2");
        EXPECT_EQ(uploaded->name, c.name);
        EXPECT_EQ(uploaded->kind, c.kind);
        EXPECT_EQ(uploaded->stored_file_name(), "bg-id1_" + c.stored_suffix);
        // at throws on a missing key, so a wrongly named file fails here instead of being inserted
        // as an empty entry.
        EXPECT_EQ(repo->files.at("bg-id1_" + c.stored_suffix), "bytes");
        EXPECT_EQ(service.backgrounds().back(), *uploaded);
        // Some cases share a stored name, such as bg-id1_sunset.png, and a file left from the
        // earlier case would hide a missing write.
        repo->files.clear();
    }
}

TEST_F(AppearanceServiceTest, RefusedUploadsStoreAndListNothing) {
    auto service = make();
    EXPECT_EQ(service.upload("a.jpg", std::nullopt, "", std::nullopt).error(), AppearanceError::empty());
    EXPECT_EQ(service.upload("archive.tar.gz", std::nullopt, "x", std::nullopt).error(), AppearanceError::unsupported());
    // The content type is compared with case: the same name with image/png is accepted in the test
    // above.
    EXPECT_EQ(service.upload("photo", std::string("IMAGE/PNG"), "x", std::nullopt).error(),
              AppearanceError::unsupported());
    // Set only after the other refusals, so that this upload passes the checks and fails in the
    // repository. The fake returns the error before it touches the map, which keeps files empty.
    repo->store_error = "Не удалось сохранить файл фона: disk full";
    EXPECT_EQ(service.upload("a.jpg", std::nullopt, "x", std::nullopt).error(),
              AppearanceError::storage("Не удалось сохранить файл фона: disk full"));
    EXPECT_TRUE(repo->files.empty());
    EXPECT_TRUE(repo->saves.empty());
    // Eight is the number of built-ins, which the fake's load puts before the stored entries.
    EXPECT_EQ(service.backgrounds().size(), 8u);
}

TEST_F(AppearanceServiceTest, ALongNameIsShortenedToFitTheFileSystem) {
    auto service = make();
    // The prefix bg-id1_, 300 letters and .webm come to 312 bytes, which is over the limit. The
    // stem alone is cut, so that the prefix still identifies the file and the extension still
    // tells its type; the displayed name keeps all 300 letters.
    auto name = std::string(300, 'n') + ".webm";
    auto uploaded = service.upload(name, std::nullopt, "x", std::nullopt);
    ASSERT_TRUE(uploaded);
    auto stored = *uploaded->stored_file_name();
    EXPECT_EQ(stored.size(), domain::appearance::kMaxStoredNameBytes);
    EXPECT_TRUE(stored.starts_with("bg-id1_nnn"));
    EXPECT_TRUE(stored.ends_with("n.webm"));
    EXPECT_EQ(uploaded->name, std::string(300, 'n'));
}

TEST_F(AppearanceServiceTest, OnlyUploadedEntriesReachTheIndex) {
    // This entry's address is not one the service gives to its uploads, so it is listed but left
    // out of the index written below.
    Background odd{"bg-odd", "Odd", BackgroundKind::Image, "/elsewhere/odd.jpg"};
    repo->stored = {odd};
    auto service = make();
    EXPECT_EQ(service.backgrounds().back(), odd);
    service.add_legacy_demo();
    auto uploaded = service.upload("a.jpg", std::nullopt, "x", std::nullopt);
    // A single write, made by the upload: adding the demo entry changes the list in memory only.
    ASSERT_EQ(repo->saves.size(), 1u);
    EXPECT_EQ(repo->saves.back(), std::vector<Background>{*uploaded});

    // Deleting a built-in touches no file and writes the same index again.
    ASSERT_TRUE(service.remove("CloudBlue"));
    EXPECT_TRUE(repo->removed.empty());
    EXPECT_EQ(repo->saves.back(), std::vector<Background>{*uploaded});
    EXPECT_EQ(service.remove("CloudBlue").error(), AppearanceError::not_found());

    ASSERT_TRUE(service.remove(uploaded->id));
    EXPECT_EQ(repo->removed, std::vector<std::string>{*uploaded->stored_file_name()});
    EXPECT_TRUE(repo->saves.back().empty());
    // The upload and the two successful removals wrote once each; the refused second removal of
    // CloudBlue wrote nothing.
    EXPECT_EQ(repo->saves.size(), 3u);
}

TEST_F(AppearanceServiceTest, LegacyDemoEntriesRepeatAndAreDeletedOneAtATime) {
    auto service = make();
    auto demo = service.add_legacy_demo();
    EXPECT_EQ(demo, domain::appearance::legacy_demo_background());
    service.add_legacy_demo();
    EXPECT_TRUE(repo->saves.empty());
    auto list = service.backgrounds();
    // Eight built-ins and two demo entries with the same id, which take indexes 8 and 9.
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[8].id, "bg-MotionChristmas");
    EXPECT_EQ(list[9].id, "bg-MotionChristmas");
    ASSERT_TRUE(service.remove("bg-MotionChristmas"));
    // Removal takes out one match at a time, so one of the two equal ids is still listed.
    EXPECT_EQ(service.backgrounds().size(), 9u);
    EXPECT_EQ(service.remove("bg-motionchristmas").error(), AppearanceError::not_found());
}

TEST_F(AppearanceServiceTest, ResetKeepsTheBuiltinsAloneInMemory) {
    auto service = make();
    ASSERT_TRUE(service.upload("a.jpg", std::nullopt, "x", std::nullopt));
    ASSERT_TRUE(service.remove("Stars"));
    // Holds the writes of the upload and the removal. Reset must add none and must keep the
    // uploaded file, so only the list in memory changes, and the removed Stars is back in it.
    auto saves = repo->saves.size();
    service.reset();
    EXPECT_EQ(service.backgrounds(), domain::appearance::builtin_backgrounds());
    EXPECT_EQ(repo->saves.size(), saves);
    EXPECT_EQ(repo->files.size(), 1u);
}

}  // namespace
}  // namespace orvane::app::appearance
