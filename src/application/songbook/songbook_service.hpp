#pragma once
// The songbook's one entry point for the routes and for live presentation: collections, songs,
// search, song edits, collection imports and removals. It keeps no state of its own: every call
// goes through the ports, and the service may be shared by every request thread. Every change
// that succeeded bumps the content revision once, after the change is complete.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/shared/content_revision.hpp"
#include "application/shared/expected.hpp"
#include "application/songbook/model.hpp"
#include "application/songbook/ports.hpp"
#include "domain/songbook/search.hpp"

namespace orvane::app::songbook {

struct SongbookPorts {
    std::shared_ptr<SongbookSource> source;
    std::shared_ptr<SongbookWriter> writer;
    std::shared_ptr<SongbookStore> store;
    std::shared_ptr<SongbookArchive> archive;
    // Bumped after every change of a collection file.
    std::shared_ptr<ContentRevision> revision;
};

class SongbookService {
public:
    explicit SongbookService(SongbookPorts ports) : ports_(std::move(ports)) {}

    // Readable collections in title order.
    std::vector<domain::songbook::Collection> collections() const;
    // One song with its parts, by "{collection}:{row id}", row id or number.
    Expected<domain::songbook::Song, SongbookError> song(const std::string& collection_id,
                                                         const std::string& song_id) const;
    // A collection's songs, filtered by the search text (lyrics too unless headers only).
    Expected<std::vector<domain::songbook::Song>, SongbookError> songs(const std::string& collection_id,
                                                                       const std::string& search,
                                                                       bool headers_only) const;
    // The first collection in title order that has the song; unreadable ones are passed over.
    std::optional<domain::songbook::Song> find_song(const std::string& song_id) const;
    // Over the wanted collections in title order with one shared limit; never fails.
    std::vector<domain::songbook::Song> search(const domain::songbook::SearchRequest& request) const;

    Expected<domain::songbook::Song, WriteError> create_song(const std::string& collection_id,
                                                             const domain::songbook::SongDraft& draft) const;
    Expected<domain::songbook::Song, WriteError> update_song(const std::string& collection_id,
                                                             const std::string& song_id,
                                                             const domain::songbook::SongDraft& draft) const;
    // True when a song was deleted, false when the id named none.
    Expected<bool, WriteError> delete_song(const std::string& collection_id, const std::string& song_id) const;

    // A plain SQLite songbook file; checks in order: bytes given, not empty, SQLite header,
    // collection id, install, collection record. A failure changes no installed collection.
    Expected<domain::songbook::Collection, ImportError> import(const ImportRequest& request) const;
    // The same, unpacking the songbook database of a ZIP archive first.
    Expected<domain::songbook::Collection, ImportError> import_archive(const ArchiveImportRequest& request) const;
    // The normalised id of the removed collection.
    Expected<std::string, DeleteError> delete_collection(const std::string& collection_id) const;

private:
    SongbookPorts ports_;
};

}  // namespace orvane::app::songbook
