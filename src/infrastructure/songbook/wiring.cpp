/*
 * Assembles the songbook service around a single SqliteSongbook, shared as source, writer and base
 * of the file store. They must share that one object because it owns the per-file locks and the
 * title cache: with a second one, a write and an install could hold different locks for the same
 * file.
 */
#include "infrastructure/songbook/wiring.hpp"

#include "infrastructure/fs/path_safety.hpp"
#include "infrastructure/songbook/songbook_files.hpp"

namespace orvane::infra::songbook {

std::shared_ptr<app::songbook::SongbookService> build_songbook_at(
    DirectoryProvider directory, std::shared_ptr<app::ContentRevision> revision,
    std::shared_ptr<app::songbook::SongbookArchive> archive) {
    auto files = std::make_shared<SqliteSongbook>(std::move(directory),
                                                  [](std::string_view id) { return fs::is_safe_file_name(id); });
    app::songbook::SongbookPorts ports;
    ports.source = files;
    ports.writer = files;
    ports.store = std::make_shared<SongbookFiles>(files);
    ports.archive = std::move(archive);
    ports.revision = std::move(revision);
    return std::make_shared<app::songbook::SongbookService>(std::move(ports));
}

std::shared_ptr<app::songbook::SongbookService> build_songbook(const std::filesystem::path& data_dir,
                                                               std::shared_ptr<app::ContentRevision> revision,
                                                               std::shared_ptr<app::songbook::SongbookArchive> archive) {
    // The folder is worked out once, here, and held by value, so the provider does not depend on
    // `data_dir` living on.
    return build_songbook_at([dir = songbooks_dir(data_dir)] { return dir; }, std::move(revision), std::move(archive));
}

}  // namespace orvane::infra::songbook
