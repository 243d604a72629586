/*
 * Takes names apart and makes them fit for storage. last_component is the base for the extension,
 * stem and sanitizing functions, so each of them ignores leading directories. The views returned
 * point into the caller's text and are valid only as long as it is.
 */
#include "domain/appearance/file_names.hpp"

namespace orvane::domain::appearance {

namespace {
constexpr std::string_view kFallbackName = "background.jpg";

bool is_safe_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Where the extension's "." is in a component, or npos.
std::size_t extension_dot(std::string_view component) {
    auto dot = component.rfind('.');
    // A leading dot starts a name, not an extension: ".png" has none, while "a.png" gives 1.
    if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
    return dot;
}
}  // namespace

std::optional<std::string_view> last_component(std::string_view name) {
    // Works from the end: "a/b/./" drops the empty part, then ".", and returns "b". Each pass
    // shortens name, so the loop ends.
    while (!name.empty()) {
        auto slash = name.rfind('/');
        auto component = slash == std::string_view::npos ? name : name.substr(slash + 1);
        name = slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
        if (component.empty() || component == ".") continue;
        if (component == "..") return std::nullopt;
        return component;
    }
    return std::nullopt;
}

std::optional<std::string_view> file_extension(std::string_view name) {
    auto component = last_component(name);
    if (!component) return std::nullopt;
    auto dot = extension_dot(*component);
    if (dot == std::string_view::npos) return std::nullopt;
    return component->substr(dot + 1);
}

std::optional<std::string_view> file_stem(std::string_view name) {
    auto component = last_component(name);
    if (!component) return std::nullopt;
    // With no extension extension_dot gives npos, which substr takes as the whole component.
    return component->substr(0, extension_dot(*component));
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

std::string sanitize_file_name(std::string_view name) {
    auto component = last_component(name);
    if (!component) return std::string(kFallbackName);
    std::string out;
    for (char c : *component) {
        // One "_" per character: a UTF-8 continuation byte belongs to the character before it.
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
        // "Фон 1.jpg" becomes "____1.jpg": one "_" for each of the three letters and one for the
        // space.
        out += is_safe_char(c) ? c : '_';
    }
    // Happens when the component held nothing but continuation bytes.
    if (out.empty()) return std::string(kFallbackName);
    return out;
}

std::string fit_file_name(std::string_view name, std::size_t max_bytes) {
    if (name.size() <= max_bytes) return std::string(name);
    auto dot = extension_dot(name);
    // The extension, counted with its dot, must leave room for at least one byte of the stem. With
    // a limit of 10, "abcdefghij.jpg" has a 4-byte extension and becomes "abcdef.jpg".
    if (dot == std::string_view::npos || name.size() - dot >= max_bytes) return std::string(name.substr(0, max_bytes));
    auto extension = name.substr(dot);
    return std::string(name.substr(0, max_bytes - extension.size())) + std::string(extension);
}

}  // namespace orvane::domain::appearance
