#pragma once
// Song collections as SQLite files "{id}.sng.sqlite3" in one folder: the songbook's source and
// writer ports. No connection is held between calls: every operation resolves the file, opens
// its own read-only connection through the guarded opening of outside files, reads and closes
// it, so a file installed, replaced or removed is seen by the next call. Only the normalised
// titles that the title search matches are kept, per file state (title_index.hpp). A file that
// cannot be read is left out of listings and searches. Safe on many threads at once.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/songbook/ports.hpp"
#include "infrastructure/fs/path_locks.hpp"
#include "infrastructure/songbook/title_index.hpp"
#include "infrastructure/sqlite/outside_database.hpp"

namespace orvane::infra::songbook {

inline constexpr const char* kCollectionsFolder = "songbook_modules";
inline constexpr const char* kCollectionSuffix = ".sng.sqlite3";

using DirectoryProvider = std::function<std::filesystem::path()>;
using FileNameCheck = std::function<bool(std::string_view)>;

// "songbook_modules" in the data directory; creates nothing.
std::filesystem::path songbooks_dir(const std::filesystem::path& data_dir);

// A song write or delete is one "BEGIN IMMEDIATE" transaction on its own connection, under the
// file's lock in `locks()`; every failure before the commit leaves the file as it was. The
// schema is taken as found: rows are written through the columns each file has.
class SqliteSongbook final : public app::songbook::SongbookSource, public app::songbook::SongbookWriter {
public:
    SqliteSongbook(DirectoryProvider directory, FileNameCheck file_name_ok)
        : directory_(std::move(directory)), file_name_ok_(std::move(file_name_ok)) {}

    std::vector<domain::songbook::Collection> collections() override;
    std::optional<domain::songbook::Collection> collection(const std::string& id) override;
    app::Expected<std::vector<domain::songbook::Song>, app::songbook::SourceError> songs(
        const std::string& collection_id, bool include_parts) override;
    app::Expected<std::optional<domain::songbook::Song>, app::songbook::SourceError> song(
        const std::string& collection_id, const std::string& song_id) override;
    app::Expected<std::vector<domain::songbook::Song>, app::songbook::SourceError> search(
        const std::string& collection_id, const std::string& query, bool lyrics, std::size_t limit) override;

    app::Expected<domain::songbook::Song, app::songbook::WriteError> create_song(
        const std::string& collection_id, const domain::songbook::SongDraft& draft) override;
    app::Expected<domain::songbook::Song, app::songbook::WriteError> update_song(
        const std::string& collection_id, const std::string& song_id, const domain::songbook::SongDraft& draft) override;
    app::Expected<bool, app::songbook::WriteError> delete_song(const std::string& collection_id,
                                                               const std::string& song_id) override;

    // Nothing when the file is a songbook, else the Russian text saying why not. The file is
    // opened as immutable, so nothing is created beside it.
    static std::optional<std::string> validate_module(const std::filesystem::path& path);
    // True when the collection's file was removed (with its side files), false when there was
    // none; else the failure text.
    app::Expected<bool, std::string> remove(const std::string& id);

    // The collection's file: "{id}.sng.sqlite3", else a file named exactly as the id; nothing
    // for an id the file-name check refuses, without looking at the disk.
    std::optional<std::filesystem::path> resolve(const std::string& id) const;
    app::Expected<sqlite::Connection, app::songbook::SourceError> open(const std::string& id) const;
    // Nothing when the file cannot be opened.
    std::optional<domain::songbook::Collection> describe(const std::filesystem::path& path, const std::string& id,
                                                         const std::string& file_name,
                                                         sqlite::Access access = sqlite::Access::ReadOnly) const;

    const DirectoryProvider& directory() const { return directory_; }
    // The per-file locks held by writes, installs and removals.
    infra::fs::PathLocks& locks() { return locks_; }
    // Told by whatever changed, replaced or removed the file, once the change is complete.
    void file_changed(const std::filesystem::path& file) { titles_.changed(file); }

private:
    app::Expected<sqlite::Connection, app::songbook::SourceError> open_file(const std::filesystem::path& path) const;
    // The resolved file, locked; re-resolved under the lock, since a removal or install may
    // have held it. Nothing when the id names no file.
    std::optional<std::pair<std::filesystem::path, infra::fs::PathLocks::Held>> lock_resolved(const std::string& id);
    app::Expected<domain::songbook::Song, app::songbook::WriteError> write(const std::string& collection_id,
                                                                          const std::optional<std::string>& song_id,
                                                                          const domain::songbook::SongDraft& draft);

    DirectoryProvider directory_;
    FileNameCheck file_name_ok_;
    infra::fs::PathLocks locks_;
    TitleIndexCache titles_;
};

}  // namespace orvane::infra::songbook
