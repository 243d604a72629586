#pragma once
// The songbook's one entry point for the routes and for live presentation: collections, songs
// and search. It keeps no state of its own: every call goes through the ports, and the service
// may be shared by every request thread.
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

private:
    SongbookPorts ports_;
};

}  // namespace orvane::app::songbook
