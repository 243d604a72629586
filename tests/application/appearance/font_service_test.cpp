/*
 * Runs the font service against in-memory storage, counting ids and a name reader fed by the test,
 * and checks family names, duplicate detection, refusals and deletion. The name reader finds a
 * family only for data the test has registered, so each case chooses whether the family comes from
 * the font data or from the file name. The index writes recorded by the repository do not flow
 * back into what it loads, so a new service starts from the stored list alone.
 */
#include "application/appearance/font_service.hpp"

#include <gtest/gtest.h>

#include "application/appearance/fake_appearance_ports.hpp"

namespace orvane::app::appearance {
namespace {

using testing::CountingIds;
using testing::MemoryFonts;
using testing::TableNames;

// The explicit length is needed because the literal begins with a zero byte; without it the string
// would end there and be empty.
const std::string kTrueType("\x00\x01\x00\x00", 4);

class FontServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryFonts> repo = std::make_shared<MemoryFonts>();
    std::shared_ptr<CountingIds> ids = std::make_shared<CountingIds>();
    std::shared_ptr<TableNames> names = std::make_shared<TableNames>();

    FontService make() { return FontService(repo, ids, names); }
};

TEST_F(FontServiceTest, FamilyComesFromTheNameTableThenTheStem) {
    // The key is the whole font data, signature included, so only the first case below finds a
    // family. Its expected value shows the outer spaces trimmed and the underscore turned into a
    // space.
    names->families[kTrueType + "hall"] = "  Hall_Sans Bold ";
    struct Case {
        std::string file_name;
        std::string bytes;
        std::optional<std::string> display_name;
        std::string family;
        std::string name;
        std::string stored_suffix;
    };
    // Without a registered family the stem is used, with underscores and dots turned into spaces:
    // My_Font.Bold becomes My Font Bold. A display name replaces the name but never the family,
    // and a blank one is ignored. An empty file name or a stem of punctuation alone falls back to
    // Orvane Custom.
    const Case cases[] = {
        {"anything.ttf", kTrueType + "hall", std::nullopt, "Hall Sans Bold", "Hall Sans Bold", "anything.ttf"},
        {"My_Font.Bold.otf", "OTTO1", std::string("  Заголовки "), "My Font Bold", "Заголовки", "My_Font.Bold.otf"},
        {"Моя гарнитура.otf", "OTTO2", std::string("   "), "Моя гарнитура", "Моя гарнитура", "_____________.otf"},
        {"", kTrueType + "3", std::nullopt, "Orvane Custom", "Orvane Custom", "font.ttf"},
        {"dir/!!!.woff2", "wOF2", std::nullopt, "Orvane Custom", "Orvane Custom", "___.woff2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name);
        auto service = make();
        ids->next = 0;
        auto font = service.upload(c.file_name, c.bytes, c.display_name);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->id, "font-id2");
        EXPECT_EQ(font->family, c.family);
        EXPECT_EQ(font->name, c.name);
        // The file takes the first id and the entry the second, so the address holds id1 while the
        // font itself is font-id2.
        EXPECT_EQ(font->url, "/api/v1/assets/fonts/file/font-id1_" + c.stored_suffix);
        EXPECT_EQ(repo->files.at("font-id1_" + c.stored_suffix), c.bytes);
        // Each write carries the full list of fonts. It holds one font here because every case
        // makes a new service and repo->stored stays empty.
        EXPECT_EQ(repo->saves.back(), std::vector<FontFace>{*font});
        repo->files.clear();
    }
}

TEST_F(FontServiceTest, TheSameBytesReturnTheFirstFontUnchanged) {
    auto service = make();
    auto first = service.upload("a.ttf", kTrueType + "x", std::string("First"));
    ASSERT_TRUE(first);
    // Only the bytes decide what a duplicate is: a different file name, extension and display name
    // still return the first font, with no second file and no index write.
    auto again = service.upload("other.woff2", kTrueType + "x", std::string("Second"));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(service.fonts().size(), 1u);
    EXPECT_EQ(repo->files.size(), 1u);
    EXPECT_EQ(repo->saves.size(), 1u);

    // A listed font whose file is gone is no duplicate.
    repo->files.clear();
    auto third = service.upload("a.ttf", kTrueType + "x", std::nullopt);
    ASSERT_TRUE(third);
    EXPECT_NE(third->id, first->id);
    // The entry whose file is gone stays listed beside the new one.
    EXPECT_EQ(service.fonts().size(), 2u);
}

TEST_F(FontServiceTest, RefusalsStoreNothing) {
    auto service = make();
    EXPECT_EQ(service.upload("a.ttf", "", std::nullopt).error(), AppearanceError::empty());
    // Valid data does not make up for an unsupported extension; the next line is the reverse, a
    // good extension with data too short for a signature.
    EXPECT_EQ(service.upload("a.ttc", kTrueType, std::nullopt).error(), AppearanceError::unsupported());
    EXPECT_EQ(service.upload("a.ttf", "OTT", std::nullopt).error(), AppearanceError::unsupported());
    // A name without a last component is tested as "background.jpg".
    EXPECT_EQ(service.upload("fonts/..", kTrueType, std::nullopt).error(), AppearanceError::unsupported());
    // Must come last, since from here on each store in the fake fails.
    repo->store_error = "Не удалось сохранить файл шрифта: disk full";
    EXPECT_EQ(service.upload("a.ttf", kTrueType, std::nullopt).error(),
              AppearanceError::storage("Не удалось сохранить файл шрифта: disk full"));
    EXPECT_TRUE(repo->files.empty());
    EXPECT_TRUE(repo->saves.empty());
    EXPECT_TRUE(service.fonts().empty());
}

TEST_F(FontServiceTest, DeleteRemovesTheFileAndWritesTheRest) {
    // The first address lies under the path the service serves its files from and so leads to the
    // stored file font-1_a.ttf. The second lies elsewhere, so its removal changes the list only.
    repo->stored = {{"font-a", "A", "A", "/api/v1/assets/fonts/file/font-1_a.ttf"},
                    {"font-b", "B", "B", "/fonts/b.woff2"}};
    repo->files["font-1_a.ttf"] = kTrueType;
    auto service = make();
    EXPECT_EQ(service.remove("font-c").error(), AppearanceError::not_found());
    EXPECT_TRUE(repo->saves.empty());
    ASSERT_TRUE(service.remove("font-a"));
    EXPECT_EQ(repo->removed, std::vector<std::string>{"font-1_a.ttf"});
    ASSERT_TRUE(service.remove("font-b"));  // no stored file: nothing removed
    EXPECT_EQ(repo->removed.size(), 1u);
    EXPECT_TRUE(repo->saves.back().empty());
    EXPECT_EQ(service.remove("font-a").error(), AppearanceError::not_found());
}

}  // namespace
}  // namespace orvane::app::appearance
