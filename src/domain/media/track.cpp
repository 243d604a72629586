/*
 * Derives a track's id, its audio check and its default title from the file name alone, without
 * opening the file. The extension check and the title both rest on split_file_name, whose parts
 * are views into the caller's name and must not outlive it.
 */
#include "domain/media/track.hpp"

#include <array>
#include <cstdio>

#include "domain/shared/text.hpp"

namespace orvane::domain::media {

std::string stable_track_id(std::string_view file_name) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // Bytes are taken as unsigned; a sign-extended one would flip the high bits of the hash and
    // change the id of names outside ASCII.
    for (unsigned char byte : file_name) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    // 16 digits and the terminating NUL.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return "tr-" + std::string(digits);
}

bool is_audio_extension(std::string_view extension) {
    static constexpr std::array<std::string_view, 10> kAudio = {"mp3", "wav", "ogg", "oga", "m4a",
                                                                "mp4", "aac", "wma", "flac", "opus"};
    const auto lower = ascii_lower(extension);
    for (auto known : kAudio)
        if (lower == known) return true;
    return false;
}

FileNameParts split_file_name(std::string_view name) {
    // The last dot of ".." is at index 1, so the leading-dot test below would not catch it; "." is
    // caught there.
    if (name == "..") return {name, std::nullopt};
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

bool has_audio_extension(std::string_view name) {
    auto ext = split_file_name(name).extension;
    return ext && is_audio_extension(*ext);
}

std::string default_title(std::string_view file_name) {
    auto stem = split_file_name(file_name).stem;
    return is_blank(stem) ? std::string(kDefaultTitle) : std::string(stem);
}

}  // namespace orvane::domain::media
