/*
 * Covers the naming rules for slide backgrounds, from an uploaded file name to the value stored
 * for it. The name's extension picks the kind and the served content type, the name is reduced to
 * one plain component and cut to a length, and a URL prefix on the stored value separates uploads
 * from built-in pictures. The functions work on strings alone, so no test touches a disk. Path
 * handling recurs throughout: only the last component counts, and a leading dot does not begin an
 * extension.
 */
#include "domain/appearance/background.hpp"

#include <gtest/gtest.h>

#include "domain/appearance/file_names.hpp"

namespace orvane::domain::appearance {
namespace {

using Kind = BackgroundKind;

TEST(BackgroundKindFor, TheExtensionDecidesBeforeTheExactCaseContentType) {
    struct Case {
        std::string file_name;
        std::optional<std::string> content_type;
        std::optional<Kind> kind;
    };
    // A known extension wins over the declared type, so clip.mp4 stays a video although sent as
    // image/png. Without one, the content type is matched by its prefix including the slash, case
    // kept: "image/" is enough, "image" and "IMAGE/PNG" are not. A trailing slash is ignored when
    // finding the name, but a path ending in ".." has no name at all.
    const Case cases[] = {
        {"clip.mp4", "image/png", Kind::Video},
        {"clip.MOV", std::nullopt, Kind::Video},
        {"a/b/film.Ogv", std::nullopt, Kind::Video},
        {"photo.JPEG", "video/mp4", Kind::Image},
        {"drawing.svg", std::nullopt, Kind::Image},
        {"photo", "image/png", Kind::Image},
        {"photo", "video/x-matroska", Kind::Video},
        {"photo", "IMAGE/PNG", std::nullopt},
        {"photo", "image/", Kind::Image},
        {"photo", "image", std::nullopt},
        {"archive.tar.gz", std::nullopt, std::nullopt},
        {"notes.txt", "text/plain", std::nullopt},
        {".jpg", std::nullopt, std::nullopt},  // a leading dot starts a name, not an extension
        {".jpg", "image/jpeg", Kind::Image},
        {"pic.jpg/", std::nullopt, Kind::Image},
        {"pic.jpg/..", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name + " " + c.content_type.value_or("-"));
        EXPECT_EQ(kind_for(c.file_name, c.content_type), c.kind);
    }
}

TEST(BackgroundContentType, FollowsTheLowerCasedExtension) {
    // Names without a known extension fall back to application/octet-stream, among them the JSON
    // index and ".png", which is a bare name and has no extension.
    const std::pair<std::string, std::string> cases[] = {
        {"a.jpg", "image/jpeg"},      {"a.JPEG", "image/jpeg"},     {"a.png", "image/png"},
        {"a.webp", "image/webp"},     {"a.gif", "image/gif"},       {"a.svg", "image/svg+xml"},
        {"a.bmp", "image/bmp"},       {"a.avif", "image/avif"},     {"a.webm", "video/webm"},
        {"a.mp4", "video/mp4"},       {"a.M4V", "video/mp4"},       {"a.mov", "video/quicktime"},
        {"a.ogv", "video/ogg"},       {"photo", "application/octet-stream"},
        {"custom_backgrounds.json", "application/octet-stream"},    {".png", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(content_type_for(name), type) << name;
}

TEST(BackgroundKindText, OnlyVideoInAnyCaseIsAVideo) {
    EXPECT_EQ(parse_background_kind("VIDEO"), Kind::Video);
    EXPECT_EQ(parse_background_kind("video"), Kind::Video);
    // Unknown text reads as an image and is not refused, so the parser has no failure result for
    // callers to handle.
    EXPECT_EQ(parse_background_kind("gif"), Kind::Image);
    EXPECT_EQ(parse_background_kind(""), Kind::Image);
    EXPECT_EQ(kind_text(Kind::Video), "video");
    EXPECT_EQ(kind_text(Kind::Image), "image");
}

TEST(BackgroundValue, OnlyTextAfterThePrefixMakesAnUploadedOne) {
    Background b;
    // The bare prefix names no file. Treating it as custom would hand callers an empty stored file
    // name.
    b.value = std::string(kCustomValuePrefix);
    EXPECT_FALSE(b.is_custom());
    EXPECT_EQ(b.stored_file_name(), std::nullopt);
    b.value = Background::custom_value("bg-1_a.jpg");
    EXPECT_EQ(b.value, "/api/v1/assets/backgrounds/file/bg-1_a.jpg");
    EXPECT_EQ(b.stored_file_name(), "bg-1_a.jpg");
    b.value = "/backgrounds/CloudBlue.jpg";
    EXPECT_FALSE(b.is_custom());
}

TEST(BuiltinBackgrounds, EightInDisplayOrderWithTheVideoLast) {
    auto list = builtin_backgrounds();
    ASSERT_EQ(list.size(), 8u);
    // First and last are compared whole, so a change to the order, the titles or the values at
    // either end shows up here.
    EXPECT_EQ(list.front(), (Background{"CloudBlue", "Синие облака", Kind::Image, "/backgrounds/CloudBlue.jpg"}));
    EXPECT_EQ(list.back(),
              (Background{"CloudVideo", "Плывущие облака (Видео)", Kind::Video, "/backgrounds/CloudVideo.webm"}));
    for (const auto& b : list) EXPECT_FALSE(b.is_custom()) << b.id;
}

TEST(SanitizeFileName, KeepsOneSafeLastComponent) {
    // Only "/" separates components; a backslash is replaced like other unsafe characters, so
    // "..\..\x.png" stays one name. Replacement goes by character, not byte: the four Cyrillic
    // letters and the space of "Зима 2024.jpg" give five underscores. When no last component is
    // left, as with "a/..", a default name stands in.
    const std::pair<std::string, std::string> cases[] = {
        {"Зима 2024.jpg", "_____2024.jpg"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\x.png", ".._.._x.png"},
        {"dir/photo.jpg/", "photo.jpg"},
        {"dir/photo.jpg/.", "photo.jpg"},
        {"a b&c.JPG", "a_b_c.JPG"},
        {"", "background.jpg"},
        {"/", "background.jpg"},
        {".", "background.jpg"},
        {"..", "background.jpg"},
        {"a/..", "background.jpg"},
        {"\xF0\x9F\x98\x80.png", "_.png"},  // one underscore for a character of four bytes
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(sanitize_file_name(in), out) << in;
}

TEST(FitFileName, CutsTheStemAndKeepsTheExtension) {
    struct Case {
        std::string name;
        std::size_t max;
        std::string out;
    };
    // The limit covers stem and extension together: for "abcdefghij.jpg" and 10, ".jpg" takes 4
    // and leaves 6 for "abcdef". With no extension, or one that alone exceeds the limit, the name
    // is simply cut at the end.
    const Case cases[] = {
        {"short.jpg", 20, "short.jpg"},
        {"abcdefghij.jpg", 10, "abcdef.jpg"},
        {"a.b.c.d.e.webm", 9, "a.b..webm"},
        {"noextension", 5, "noext"},
        {"x." + std::string(20, 'e'), 10, "x.eeeeeeee"},  // an extension too long to keep
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_file_name(c.name, c.max), c.out) << c.name;
        EXPECT_LE(fit_file_name(c.name, c.max).size(), c.max);
    }
}

TEST(FileStem, DropsTheLastExtensionOfTheLastComponent) {
    // The stem keeps its spaces and non-Latin letters, unlike a sanitized name. Blank text is
    // still a stem; only a path without a last component gives none.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Зима 2024.jpg", "Зима 2024"}, {"a/b/c.tar.gz", "c.tar"}, {".hidden", ".hidden"},
        {"photo", "photo"},             {"   ", "   "},             {"", std::nullopt},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(file_stem(in), out) << in;
}

}  // namespace
}  // namespace orvane::domain::appearance
