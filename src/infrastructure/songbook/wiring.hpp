#pragma once
// Builds the songbook service over the collection files of one folder.
#include <filesystem>
#include <memory>

#include "application/shared/content_revision.hpp"
#include "application/songbook/songbook_service.hpp"
#include "infrastructure/songbook/sqlite_songbook.hpp"

namespace orvane::infra::songbook {

// The service reading collections from the folder the provider gives at each call.
std::shared_ptr<app::songbook::SongbookService> build_songbook_at(DirectoryProvider directory,
                                                                  std::shared_ptr<app::ContentRevision> revision);
// The same over "songbook_modules" of the data directory chosen at start-up.
std::shared_ptr<app::songbook::SongbookService> build_songbook(const std::filesystem::path& data_dir,
                                                               std::shared_ptr<app::ContentRevision> revision);

}  // namespace orvane::infra::songbook
