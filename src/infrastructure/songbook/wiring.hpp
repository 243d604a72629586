#pragma once
// Builds the songbook service over the collection files of one folder.
#include <filesystem>
#include <memory>

#include "application/shared/content_revision.hpp"
#include "application/songbook/songbook_service.hpp"
#include "infrastructure/songbook/sqlite_songbook.hpp"

namespace orvane::infra::songbook {

// The service over the folder the provider gives at each call: one SqliteSongbook as source and
// writer, SongbookFiles over that same value as the store, and the given archive reader.
std::shared_ptr<app::songbook::SongbookService> build_songbook_at(
    DirectoryProvider directory, std::shared_ptr<app::ContentRevision> revision,
    std::shared_ptr<app::songbook::SongbookArchive> archive);
// The same over "songbook_modules" of the data directory chosen at start-up.
std::shared_ptr<app::songbook::SongbookService> build_songbook(const std::filesystem::path& data_dir,
                                                               std::shared_ptr<app::ContentRevision> revision,
                                                               std::shared_ptr<app::songbook::SongbookArchive> archive);

}  // namespace orvane::infra::songbook
