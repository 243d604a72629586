/*
 * Checks, installs and removes whole collection files, while single songs are changed elsewhere.
 * An install takes the lock of the target path, has the temporary file validated and described,
 * and only then lets it replace the collection. Install and removal both clear SQLite's side files
 * and report the change to the songbook while the lock is still held.
 */
#include "infrastructure/songbook/songbook_files.hpp"

#include <unistd.h>

#include <cerrno>

#include "infrastructure/fs/install_file.hpp"
#include "infrastructure/fs/os_error.hpp"
#include "infrastructure/songbook/queries.hpp"

namespace orvane::infra::songbook {

using domain::ModuleInstallError;
using domain::songbook::Collection;
using sqlite::Statement;

// Returns the reason for refusal, or nothing when the file is accepted.
std::optional<std::string> SqliteSongbook::validate_module(const std::filesystem::path& path) {
    auto db = sqlite::open_outside_database(path, sqlite::Access::Immutable);
    if (!db) return "Файл не открывается как база SQLite: " + db.error().message;
    // Stays false also when the query cannot be prepared or run, so a file that opens but has no
    // readable schema is judged like one without the table.
    bool has_songs = false;
    if (auto st = Statement::prepare(db->get(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'songs'"))
        has_songs = st->step() == Statement::Step::Row;
    return read_info(db->get()).check_module(has_songs);
}

app::Expected<bool, std::string> SqliteSongbook::remove(const std::string& id) {
    auto file = lock_resolved(id);
    if (!file) return false;
    // unlink, not remove: a folder under the collection's name is refused, not emptied away.
    if (::unlink(file->first.c_str()) != 0) {
        // errno is taken at once, before another call can overwrite it.
        std::error_code ec(errno, std::generic_category());
        return app::fail("Не удалось удалить сборник: " + infra::fs::os_error_text(ec));
    }
    // A journal left beside the name would otherwise be replayed into the next file installed.
    (void)sqlite::remove_side_files(file->first);
    file_changed(file->first);
    return true;
}

app::Expected<std::optional<Collection>, ModuleInstallError> SongbookFiles::install(const domain::ModuleName& id,
                                                                                    std::string_view bytes,
                                                                                    bool overwrite) {
    const std::string file_name = id.text() + kCollectionSuffix;
    const auto folder = songbook_->directory()();
    // Locks must be keyed by the same path that resolve builds for this id, or song writes would
    // not wait for the install.
    auto held = songbook_->locks().lock(folder / file_name);

    std::optional<Collection> record;
    bool unreadable = false;
    auto validate = [&](const std::filesystem::path& temp) -> app::Expected<app::Done, std::string> {
        if (auto refused = SqliteSongbook::validate_module(temp)) return app::fail(std::move(*refused));
        // The record comes from the file about to be installed: one that cannot be read as a
        // collection is refused before it replaces anything.
        record = songbook_->describe(temp, id.text(), file_name, sqlite::Access::Immutable);
        if (!record) {
            // Tells this refusal apart from the others: the empty message is never shown, since
            // the caller gets an empty record instead of an error.
            unreadable = true;
            return app::fail(std::string());
        }
        return app::Done{};
    };
    auto installed = infra::fs::install_file(folder, file_name, bytes, overwrite, validate,
                                             [](const std::filesystem::path& target) {
                                                 return sqlite::remove_side_files(target);
                                             });
    if (!installed) {
        if (unreadable) return std::optional<Collection>{};
        return app::fail(installed.error());
    }
    songbook_->file_changed(folder / file_name);
    // Set by validate from the temporary file, so the installed file need not be opened again.
    return record;
}

app::Expected<bool, std::string> SongbookFiles::remove(const domain::ModuleName& id) { return songbook_->remove(id.text()); }

}  // namespace orvane::infra::songbook
