#pragma once
// The song's rows in song_parts and in the optional full-text table song_fts, written inside the
// transaction of one song write; any error leaves the caller to abandon that transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "application/shared/expected.hpp"
#include "application/songbook/model.hpp"
#include "domain/songbook/song.hpp"

struct sqlite3;

namespace orvane::infra::songbook {

// Makes the song's part rows match the submitted list: parts whose id names one of the song's
// stored parts are updated in place (keeping their row id), others are inserted, and stored
// parts left unnamed are deleted. sort_order is the list position; part_number follows the
// stored number or the label's trailing number, once per part type.
app::Expected<app::Done, app::songbook::WriteError> write_parts(sqlite3* db, const std::string& collection_id,
                                                                std::int64_t song_row_id,
                                                                const std::vector<domain::songbook::SongPart>& parts);
// Rewrites the song's full-text rows, one per part text, when the file has a usable song_fts.
app::Expected<app::Done, app::songbook::WriteError> rebuild_fts(sqlite3* db, std::int64_t song_row_id);
app::Expected<app::Done, app::songbook::WriteError> drop_fts_rows(sqlite3* db, std::int64_t song_row_id);
// The columns of song_fts when it has both song_id and content; none otherwise.
std::optional<std::vector<std::string>> fts_columns(sqlite3* db);

}  // namespace orvane::infra::songbook
