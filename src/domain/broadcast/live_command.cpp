/*
 * Maps each reason for refusing a live command to two fixed texts, a machine code and an
 * operator's sentence, returned as views of string literals that stay valid for the whole run.
 */
#include "domain/broadcast/live_command.hpp"

namespace orvane::domain::broadcast {

std::string_view error_code(BroadcastError error) {
    switch (error) {
        case BroadcastError::NoSlides: return "no_slides";
        case BroadcastError::VerseNotFound: return "verse_not_found";
        case BroadcastError::SongNotFound: return "song_not_found";
    }
    // Only a value outside the enumerators gets here.
    return "no_slides";
}

std::string_view error_message(BroadcastError error) {
    switch (error) {
        case BroadcastError::NoSlides: return "The current plan has no slides";
        case BroadcastError::VerseNotFound: return "The verse is not in the installed modules";
        case BroadcastError::SongNotFound: return "The song is not in the installed songbooks";
    }
    return "";
}

}  // namespace orvane::domain::broadcast
