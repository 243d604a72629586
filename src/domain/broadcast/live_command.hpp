#pragma once
// The operator's live commands, as they arrive over HTTP and WebSocket, and why one may fail.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "domain/broadcast/live_session.hpp"
#include "domain/broadcast/slide.hpp"
#include "domain/shared/raw_json.hpp"

namespace orvane::domain::broadcast {

struct VerseRef {
    std::string book_code;
    std::uint32_t chapter = 0;
    std::uint32_t verse = 0;
    bool operator==(const VerseRef&) const = default;
};

struct SongRef {
    std::optional<std::string> collection_id;
    std::string song_id;
    std::optional<std::string> part_id;
    bool operator==(const SongRef&) const = default;
};

// `live` puts the built slide on air, otherwise into the preview; `background` goes unchanged
// to slide building.
struct LiveCommand {
    struct Show {
        Slide slide;
        std::optional<RawJson> history;  // recorded in place of the slide's payload
    };
    struct ShowVerse {
        VerseRef target;
        bool live = false;
        std::optional<RawJson> background;
    };
    struct ShowSong {
        SongRef target;
        std::uint64_t sub_index = 0;
        bool live = false;
        std::optional<RawJson> background;
    };
    struct ShowText {
        std::string title;
        std::optional<std::string> subtitle;
        std::string text;
        bool live = false;
        std::optional<RawJson> background;
    };
    struct Resume {};
    struct Hide {};
    struct Clear {};
    struct ClearTextToggle {};
    struct Blackout {};
    struct BlackoutToggle {};
    struct Step {
        Direction direction = Direction::Next;
    };

    using Value = std::variant<Show, ShowVerse, ShowSong, ShowText, Resume, Hide, Clear, ClearTextToggle, Blackout,
                               BlackoutToggle, Step>;
    Value value;
};

enum class BroadcastError { NoSlides, VerseNotFound, SongNotFound };

// The machine code and the operator's message of a refused command.
std::string_view error_code(BroadcastError error);
std::string_view error_message(BroadcastError error);

}  // namespace orvane::domain::broadcast
