/*
 * Resolves a raw ALSA name in two lookups: its card id finds a number and name in the card table,
 * and that number together with the device number finds the PCM's name. The path overload only
 * reads the two kernel files and passes their texts to the text overload, which holds the rules. A
 * lookup that fails falls back to the best name known by then, the card's or the raw one. The
 * helpers return views into the caller's text, and the tables copy what they keep.
 */
#include "infrastructure/audio/device_names.hpp"

#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orvane::infra::audio {

namespace {

constexpr std::string_view kWhite = " \t\r\n\v\f";

std::string_view trim(std::string_view s) {
    auto b = s.find_first_not_of(kWhite);
    // Blank text has to return here, since `substr` throws when its start is `npos`.
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(kWhite);
    return s.substr(b, e - b + 1);
}

// An unsigned 32-bit decimal number, a leading "+" allowed.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
    // `from_chars` does not accept a "+", so it is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up: "3x" is refused, and so is 4294967296, which overflows.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// The text after `key` up to the next "," (or the end), trimmed; none without the key.
std::optional<std::string_view> field(std::string_view raw, std::string_view key) {
    auto at = raw.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    auto rest = raw.substr(at + key.size());
    // Without a comma `find` gives `npos`, and `substr` then takes the rest: "DEV=" in
    // "plughw:CARD=PCH,DEV=0" yields "0".
    return trim(rest.substr(0, rest.find(',')));
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto nl = text.find('\n');
        // A last line without a newline is kept, as `npos` takes all that is left. A final newline
        // adds no empty line.
        auto line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

// Raw names carry the card's id while the PCM table counts by number; `number` links the two.
struct Card {
    std::uint32_t number;
    std::string name;
};

// "0 [PCH            ]: HDA-Intel - HDA Intel PCH": id to number and name.
std::map<std::string, Card, std::less<>> card_table(std::string_view text) {
    std::map<std::string, Card, std::less<>> cards;
    for (auto line : lines_of(text)) {
        auto open = line.find('[');
        auto close = line.find(']');
        // Lines without brackets, such as the detail line the kernel prints below each card, are
        // skipped. The order check keeps the length computed below from wrapping around.
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) continue;
        auto number = parse_u32(trim(line.substr(0, open)));
        if (!number) continue;
        auto id = std::string(trim(line.substr(open + 1, close - open - 1)));
        // The spaces belong to the separator, so the hyphen inside "HDA-Intel" does not split the
        // name. Without a separator the id serves as the name.
        auto dash = line.find(" - ", close);
        std::string name = dash == std::string_view::npos ? id : std::string(trim(line.substr(dash + 3)));
        cards[id] = Card{*number, std::move(name)};
    }
    return cards;
}

// "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1": (card, device) to PCM name.
std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> pcm_table(std::string_view text) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> pcms;
    for (auto line : lines_of(text)) {
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        auto rest = line.substr(colon + 1);
        // The name is the text between the first and the second colon.
        auto name = trim(rest.substr(0, rest.find(':')));
        if (name.empty()) continue;
        auto numbers = trim(line.substr(0, colon));
        auto dash = numbers.find('-');
        if (dash == std::string_view::npos) continue;
        // Both halves are compared as numbers, so the padded "00-00" becomes (0, 0) and matches
        // "DEV=0".
        auto card = parse_u32(numbers.substr(0, dash));
        auto device = parse_u32(numbers.substr(dash + 1));
        if (!card || !device) continue;
        pcms[{*card, *device}] = std::string(name);
    }
    return pcms;
}

// Reads to the end of the stream instead of asking for the size, which files under /proc report as
// 0. A file that cannot be opened counts as empty text.
std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The match is anchored at the start, so "plughw:" is not caught by "hw:".
bool is_plumbing_device(std::string_view raw) {
    for (auto prefix : kPlumbingDevicePrefixes)
        if (raw.substr(0, prefix.size()) == prefix) return true;
    return false;
}

std::string friendly_audio_device_name(std::string_view raw, std::string_view cards_text, std::string_view pcm_text) {
    if (raw == "pulse") return "PulseAudio (системный микшер)";
    if (raw == "pipewire") return "PipeWire (системный микшер)";
    if (raw == "default") return "Системное устройство";

    auto card_id = field(raw, "CARD=");
    if (!card_id || card_id->empty()) return std::string(raw);
    // Stays empty when "DEV=" is absent or not a number; either way the card's name alone is
    // returned.
    std::optional<std::uint32_t> device;
    if (auto dev = field(raw, "DEV=")) device = parse_u32(*dev);

    // For "plughw:CARD=PCH,DEV=0" the id PCH gives card 0, and (0, 0) then gives "ALC892 Analog".
    auto cards = card_table(cards_text);
    auto card = cards.find(*card_id);
    if (card == cards.end()) return std::string(raw);
    if (!device) return card->second.name;

    auto pcms = pcm_table(pcm_text);
    auto pcm = pcms.find({card->second.number, *device});
    if (pcm == pcms.end()) return card->second.name;
    return card->second.name + " \u2014 " + pcm->second;
}

std::string friendly_audio_device_name(std::string_view raw, const std::filesystem::path& asound_dir) {
    // Only names that point at a card need the kernel's tables.
    if (raw.find("CARD=") == std::string_view::npos) return friendly_audio_device_name(raw, {}, {});
    auto cards = read_all(asound_dir / "cards");
    // Without a device number the PCM table would not be consulted, so it is not read.
    auto pcm = raw.find("DEV=") == std::string_view::npos ? std::string() : read_all(asound_dir / "pcm");
    return friendly_audio_device_name(raw, cards, pcm);
}

}  // namespace orvane::infra::audio
