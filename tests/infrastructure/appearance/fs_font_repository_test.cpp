/*
 * Checks a font store on a real temporary folder: how its index is read and rewritten, and how
 * font files are stored, read back and refused. Tests write index text by hand or through
 * save_custom, then compare the loaded fonts or the file's exact bytes. No built-in fonts are
 * added, so an index that cannot be read loads as an empty list.
 */
#include "infrastructure/appearance/fs_font_repository.hpp"

#include <gtest/gtest.h>

#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::appearance {
namespace {

using domain::appearance::FontFace;

class FsFontRepositoryTest : public ::testing::Test {
protected:
    test::TempDir data;
    // Takes its path from data, which therefore has to be declared first.
    FsFontRepository repo{data.path()};
    std::filesystem::path folder() const { return data.path() / "fonts"; }
    std::filesystem::path index() const { return folder() / "custom_fonts.json"; }
    void write_index(const std::string& text) {
        std::filesystem::create_directories(folder());
        test::write_file(index(), text);
    }
};

const std::string kEntry = R"({"id":"font-1","name":"Hall","family":"Hall","url":"/api/v1/assets/fonts/file/f.ttf"})";

TEST_F(FsFontRepositoryTest, AnIndexLoadsWholeOrNotAtAll) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t fonts;
    };
    // The first row repeats the same id and still counts 2, so duplicates are kept here. In the
    // fifth row the missing "family" costs the good first entry as well, giving 0 instead of 1.
    const Case cases[] = {
        {"two entries", "[" + kEntry + "," + kEntry + "]", 2},
        {"extra keys", R"([{"id":"f","name":"n","family":"F","url":"/x","weight":700}])", 1},
        {"space after", "[]\n\t ", 0},
        {"text after the array", "[" + kEntry + "]x", 0},
        {"an entry without family", "[" + kEntry + R"(,{"id":"f","name":"n","url":"/x"}])", 0},
        {"not JSON", "{", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_index(c.text);
        EXPECT_EQ(repo.load().size(), c.fonts);
    }
}

TEST_F(FsFontRepositoryTest, TheNextWriteDropsExtraKeysAndKeepsTheOrder) {
    // The keys stand in reverse order with an extra "weight", so the write below must take its
    // order from the store and not from the file.
    write_index(R"([{"url":"/x","weight":700,"family":"F","name":"n","id":"f"}])");
    auto fonts = repo.load();
    ASSERT_EQ(fonts, (std::vector<FontFace>{{"f", "n", "F", "/x"}}));
    repo.save_custom(fonts);
    EXPECT_EQ(test::read_file(index()),
              "[\n"
              "  {\n"
              "    \"id\": \"f\",\n"
              "    \"name\": \"n\",\n"
              "    \"family\": \"F\",\n"
              "    \"url\": \"/x\"\n"
              "  }\n"
              "]");
    repo.save_custom({});
    EXPECT_EQ(test::read_file(index()), "[]");
    // Both saves replaced an index that could be read; an extra key does not count as damage, so
    // nothing is set aside.
    EXPECT_FALSE(std::filesystem::exists(folder() / "custom_fonts.json.bad"));
}

TEST_F(FsFontRepositoryTest, FilesAreReadWholeAndFailuresNameTheFontFolder) {
    // The length 4 is given because the bytes start with a zero; without it the string would end
    // there and be empty.
    ASSERT_TRUE(repo.store_file("font-1_a.ttf", std::string("\0\1\0\0", 4)));
    EXPECT_EQ(repo.read_file("font-1_a.ttf"), std::string("\0\1\0\0", 4));
    // This path leads back to the file just stored, so the empty answer shows that the name itself
    // is refused, wherever it points.
    EXPECT_EQ(repo.read_file("../fonts/font-1_a.ttf"), std::nullopt);
    EXPECT_EQ(repo.read_file("missing.ttf"), std::nullopt);

    // The folder is replaced by a regular file of the same name, so it cannot be created again.
    std::filesystem::remove_all(folder());
    test::write_file(folder(), "a file where the folder belongs");
    auto failed = repo.store_file("font-2_b.ttf", "x");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message.starts_with("Не удалось создать папку для шрифтов: ")) << failed.error().message;
}

}  // namespace
}  // namespace orvane::infra::appearance
