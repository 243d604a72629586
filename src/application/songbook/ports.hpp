#pragma once
// The four ports through which the songbook service reaches collection files. Implementations
// hold nothing between calls that could change an answer (what they keep to go faster follows
// every change of the files) and may be called from many threads at once; every call blocks, so
// callers run them on the pool for blocking work.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/shared/expected.hpp"
#include "application/songbook/model.hpp"
#include "domain/shared/module_file.hpp"
#include "domain/shared/module_install_error.hpp"
#include "domain/songbook/collection.hpp"
#include "domain/songbook/song.hpp"

namespace orvane::app::songbook {

class SongbookSource {
public:
    virtual ~SongbookSource() = default;
    // Every readable collection, by title; never fails.
    virtual std::vector<domain::songbook::Collection> collections() = 0;
    // The collection installed under exactly this id, or nothing.
    virtual std::optional<domain::songbook::Collection> collection(const std::string& id) = 0;
    virtual Expected<std::vector<domain::songbook::Song>, SourceError> songs(const std::string& collection_id,
                                                                             bool include_parts) = 0;
    // Accepts "{collection}:{row id}", a bare row id or a song number.
    virtual Expected<std::optional<domain::songbook::Song>, SourceError> song(const std::string& collection_id,
                                                                              const std::string& song_id) = 0;
    // Songs without parts matching the normalised query, at most `limit`.
    virtual Expected<std::vector<domain::songbook::Song>, SourceError> search(const std::string& collection_id,
                                                                              const std::string& query, bool lyrics,
                                                                              std::size_t limit) = 0;
};

class SongbookWriter {
public:
    virtual ~SongbookWriter() = default;
    virtual Expected<domain::songbook::Song, WriteError> create_song(const std::string& collection_id,
                                                                     const domain::songbook::SongDraft& draft) = 0;
    virtual Expected<domain::songbook::Song, WriteError> update_song(const std::string& collection_id,
                                                                     const std::string& song_id,
                                                                     const domain::songbook::SongDraft& draft) = 0;
    // True when deleted, false when there was no such song.
    virtual Expected<bool, WriteError> delete_song(const std::string& collection_id, const std::string& song_id) = 0;
};

class SongbookStore {
public:
    virtual ~SongbookStore() = default;
    // Puts the file in place only after it passed the songbook test, and gives the collection
    // record read from it; nothing (and nothing installed) when the tested file cannot be read
    // as a collection.
    virtual Expected<std::optional<domain::songbook::Collection>, domain::ModuleInstallError> install(
        const domain::ModuleName& id, std::string_view bytes, bool overwrite) = 0;
    // True when a file was removed, false when none was installed; else the failure text.
    virtual Expected<bool, std::string> remove(const domain::ModuleName& id) = 0;
};

class SongbookArchive {
public:
    virtual ~SongbookArchive() = default;
    // The songbook database inside a ZIP archive, or the text saying why there is none.
    virtual Expected<std::string, std::string> extract_songbook_database(std::string_view archive) = 0;
};

}  // namespace orvane::app::songbook
