#pragma once
// The song an editor submits, read from any JSON value. Nothing is refused for its shape: keys
// that are missing or of another type leave their field empty. Only the exact camelCase keys
// are read.
#include <optional>
#include <string>

#include "domain/songbook/song.hpp"
#include "host/http/json_body.hpp"

namespace orvane::host::dto {

struct SongDraftRead {
    domain::songbook::SongDraft draft;
    // Why "parts" could not be read as a list of parts, when it is present (not null) and
    // unreadable; the draft then has no parts.
    std::optional<std::string> parts_error;
};

// "parts" is read all or nothing: an array whose every element is a part object (id, type,
// label and text strings, chordsText a string or null) or an array of those five values.
SongDraftRead read_song_draft(const http::Json& value);
domain::songbook::SongDraft draft_from_json(const http::Json& value);

}  // namespace orvane::host::dto
