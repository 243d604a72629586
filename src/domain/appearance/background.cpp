/*
 * Supplies the built-in backgrounds from a constant table and works out the kind and content type
 * of uploaded ones. Uploads are told apart by the prefix of their value alone: custom_value puts
 * it on, is_custom looks for it and stored_file_name takes it off again. The kind and content type
 * lookups both go by the lower-cased extension that file_extension finds.
 */
#include "domain/appearance/background.hpp"

#include "domain/appearance/file_names.hpp"

namespace orvane::domain::appearance {

namespace {

struct BuiltinRow {
    const char* id;
    const char* name;
    const char* kind;
    const char* value;
};

// The order of the rows is the order builtin_backgrounds returns.
constexpr BuiltinRow kBuiltins[] = {
    {"CloudBlue", "Синие облака", "image", "/backgrounds/CloudBlue.jpg"},
    {"CloudElectric", "Небо Электрик", "image", "/backgrounds/CloudElectric.jpg"},
    {"CloudGreen", "Изумруд", "image", "/backgrounds/CloudGreen.jpg"},
    {"CloudOrange", "Закат", "image", "/backgrounds/CloudOrange.jpg"},
    {"Bible1", "Библия (Классика)", "image", "/backgrounds/Bible1.jpg"},
    {"Stars", "Звездное небо", "image", "/backgrounds/Stars.jpg"},
    {"Black", "Темный градиент", "image", "/backgrounds/Black.jpg"},
    {"CloudVideo", "Плывущие облака (Видео)", "video", "/backgrounds/CloudVideo.webm"},
};

struct TypeRow {
    std::string_view extension;
    std::string_view content_type;
};

// Extensions stand here in lower case and without the dot, because the lookup compares them
// exactly after lower-casing the file's own.
constexpr TypeRow kContentTypes[] = {
    {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"},  {"png", "image/png"},       {"webp", "image/webp"},
    {"gif", "image/gif"},   {"svg", "image/svg+xml"}, {"bmp", "image/bmp"},      {"avif", "image/avif"},
    {"webm", "video/webm"}, {"mp4", "video/mp4"},     {"m4v", "video/mp4"},      {"mov", "video/quicktime"},
    {"ogv", "video/ogg"},
};

// These two lists and kContentTypes cover the same extensions. One added only here would be
// accepted by kind_for but served as "application/octet-stream".
constexpr std::string_view kVideoExtensions[] = {"webm", "mp4", "m4v", "mov", "ogv"};
constexpr std::string_view kImageExtensions[] = {"jpg", "jpeg", "png", "webp", "gif", "svg", "bmp", "avif"};

// Taking the array by reference lets N be deduced, so a list can grow without a separate count.
template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view text) {
    for (auto item : list)
        if (item == text) return true;
    return false;
}

}  // namespace

BackgroundKind parse_background_kind(std::string_view text) {
    return ascii_lower(text) == "video" ? BackgroundKind::Video : BackgroundKind::Image;
}

std::string_view kind_text(BackgroundKind kind) { return kind == BackgroundKind::Video ? "video" : "image"; }

std::string Background::custom_value(std::string_view stored_file_name) {
    return std::string(kCustomValuePrefix) + std::string(stored_file_name);
}

bool Background::is_custom() const {
    // The size must be strictly greater: the bare prefix is not custom, so stored_file_name never
    // returns an empty name.
    return value.size() > kCustomValuePrefix.size() && value.starts_with(kCustomValuePrefix);
}

std::optional<std::string> Background::stored_file_name() const {
    if (!is_custom()) return std::nullopt;
    return value.substr(kCustomValuePrefix.size());
}

std::vector<Background> builtin_backgrounds() {
    std::vector<Background> out;
    for (const auto& row : kBuiltins) out.push_back({row.id, row.name, parse_background_kind(row.kind), row.value});
    return out;
}

Background legacy_demo_background() {
    return {"bg-MotionChristmas", "MotionChristmas", BackgroundKind::Video, "/backgrounds/MotionChristmas.mp4"};
}

std::optional<BackgroundKind> kind_for(std::string_view file_name, const std::optional<std::string>& content_type) {
    // A known extension wins over the content type: "clip.MP4" sent as "image/png" is a Video. An
    // unknown extension, such as "clip.xyz", falls through to the content type.
    if (auto extension = file_extension(file_name)) {
        auto lower = ascii_lower(*extension);
        if (listed(kVideoExtensions, lower)) return BackgroundKind::Video;
        if (listed(kImageExtensions, lower)) return BackgroundKind::Image;
    }
    // Six is the length of both "video/" and "image/".
    if (content_type && content_type->size() >= 6) {
        if (content_type->starts_with("video/")) return BackgroundKind::Video;
        if (content_type->starts_with("image/")) return BackgroundKind::Image;
    }
    return std::nullopt;
}

std::string_view content_type_for(std::string_view file_name) {
    if (auto extension = file_extension(file_name)) {
        auto lower = ascii_lower(*extension);
        for (const auto& row : kContentTypes)
            if (row.extension == lower) return row.content_type;
    }
    // Reached without an extension as well as with one the table lacks.
    return "application/octet-stream";
}

}  // namespace orvane::domain::appearance
