#include "infrastructure/songbook/wiring.hpp"

#include "infrastructure/fs/path_safety.hpp"

namespace orvane::infra::songbook {

std::shared_ptr<app::songbook::SongbookService> build_songbook_at(DirectoryProvider directory,
                                                                  std::shared_ptr<app::ContentRevision> revision) {
    auto files = std::make_shared<SqliteSongbook>(std::move(directory),
                                                  [](std::string_view id) { return fs::is_safe_file_name(id); });
    app::songbook::SongbookPorts ports;
    ports.source = files;
    ports.revision = std::move(revision);
    return std::make_shared<app::songbook::SongbookService>(std::move(ports));
}

std::shared_ptr<app::songbook::SongbookService> build_songbook(const std::filesystem::path& data_dir,
                                                               std::shared_ptr<app::ContentRevision> revision) {
    return build_songbook_at([dir = songbooks_dir(data_dir)] { return dir; }, std::move(revision));
}

}  // namespace orvane::infra::songbook
