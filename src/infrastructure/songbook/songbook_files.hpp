#pragma once
// Collection files put into the collections folder and taken out again: the songbook's store.
// An install writes a temporary file, tests it as a songbook and reads its collection record
// before anything replaces the collection, all under the file's lock, so a write into the old
// file and a second install of the same id wait for it.
#include <memory>

#include "application/songbook/ports.hpp"
#include "infrastructure/songbook/sqlite_songbook.hpp"

namespace orvane::infra::songbook {

class SongbookFiles final : public app::songbook::SongbookStore {
public:
    explicit SongbookFiles(std::shared_ptr<SqliteSongbook> songbook) : songbook_(std::move(songbook)) {}

    app::Expected<std::optional<domain::songbook::Collection>, domain::ModuleInstallError> install(
        const domain::ModuleName& id, std::string_view bytes, bool overwrite) override;
    app::Expected<bool, std::string> remove(const domain::ModuleName& id) override;

private:
    std::shared_ptr<SqliteSongbook> songbook_;
};

}  // namespace orvane::infra::songbook
