#pragma once
// The backgrounds screens draw behind slides: the eight built-in ones, whose files come with the
// web client, and uploaded images and videos, stored under a name of their own.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::domain::appearance {

enum class BackgroundKind { Image, Video };

// "video" in any ASCII case is a video; any other text, an empty one included, an image.
BackgroundKind parse_background_kind(std::string_view text);
std::string_view kind_text(BackgroundKind kind);

// The value of an uploaded background is this prefix and its stored file name.
inline constexpr std::string_view kCustomValuePrefix = "/api/v1/assets/backgrounds/file/";

struct Background {
    std::string id;
    std::string name;
    BackgroundKind kind = BackgroundKind::Image;
    std::string value;  // the URL path screens load

    static std::string custom_value(std::string_view stored_file_name);
    // An uploaded background: the value is the prefix and something after it.
    bool is_custom() const;
    std::optional<std::string> stored_file_name() const;

    bool operator==(const Background&) const = default;
};

// The eight built-ins, in display order.
std::vector<Background> builtin_backgrounds();

// The entry a POST without a form adds: "bg-MotionChristmas", a video whose file the client
// does not have.
Background legacy_demo_background();

// Video or image by the extension of the file name, else by a content type starting with
// "video/" or "image/" (case-sensitive); none when neither tells.
std::optional<BackgroundKind> kind_for(std::string_view file_name, const std::optional<std::string>& content_type);

// The content type a stored file is served with, by its extension.
std::string_view content_type_for(std::string_view file_name);

}  // namespace orvane::domain::appearance
