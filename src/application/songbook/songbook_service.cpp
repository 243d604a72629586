/*
 * Answers songbook reads from the source port and hands changes to the writer, store and archive
 * ports. Reads across several collections skip those that fail, while a read of one named
 * collection reports the failure. A change bumps the shared revision only after its port call has
 * succeeded, so a refused or failed change leaves the number alone. An archive import unpacks
 * first and then runs the plain import, which makes the single bump for both.
 */
#include "application/songbook/songbook_service.hpp"

namespace orvane::app::songbook {

using domain::songbook::Collection;
using domain::songbook::Song;

namespace {

SongbookError from_source(const SourceError& e) {
    if (e.kind == SourceError::Kind::CollectionNotFound) return {SongbookError::Kind::CollectionNotFound, {}};
    return {SongbookError::Kind::Failed, e.message};
}

}  // namespace

std::vector<Collection> SongbookService::collections() const { return ports_.source->collections(); }

Expected<Song, SongbookError> SongbookService::song(const std::string& collection_id,
                                                    const std::string& song_id) const {
    auto found = ports_.source->song(collection_id, song_id);
    if (!found) return fail(from_source(found.error()));
    // Here the collection was read but holds no such song, which callers can tell apart from the
    // failed read above.
    if (!found.value()) return fail(SongbookError{SongbookError::Kind::SongNotFound, {}});
    return std::move(*found.value());
}

Expected<std::vector<Song>, SongbookError> SongbookService::songs(const std::string& collection_id,
                                                                  const std::string& search,
                                                                  bool headers_only) const {
    auto query = domain::songbook::normalize_for_search(search);
    // Parts are loaded exactly when the filter below may look into them: both calls take the same
    // negated flag and must keep doing so.
    auto listed = ports_.source->songs(collection_id, !headers_only);
    if (!listed) return fail(from_source(listed.error()));
    auto list = std::move(listed.value());
    // A search text that normalises to nothing filters nothing, so the whole collection is listed.
    if (!query.empty())
        std::erase_if(list, [&](const Song& s) { return !s.matches(query, !headers_only); });
    return list;
}

std::optional<Song> SongbookService::find_song(const std::string& song_id) const {
    for (const auto& c : ports_.source->collections()) {
        // A bare number can exist in several collections; the first hit ends the loop, so
        // collection order decides which song is returned.
        auto found = ports_.source->song(c.id, song_id);
        if (found && found.value()) return std::move(*found.value());
    }
    return std::nullopt;
}

std::vector<Song> SongbookService::search(const domain::songbook::SearchRequest& request) const {
    // Unlike in songs(), an empty query gives no hits here rather than everything.
    if (request.query.empty()) return {};
    std::vector<Song> gathered;
    for (const auto& c : ports_.source->collections()) {
        if (!request.wants(c.id)) continue;
        // Leaving here keeps the remaining limit passed below above zero. With a limit of 50 and
        // 30 songs gathered, the next collection is asked for at most 20; a limit of 0 stops
        // before the first search.
        if (gathered.size() >= request.limit) break;
        auto hits = ports_.source->search(c.id, request.query, request.lyrics, request.limit - gathered.size());
        if (!hits) continue;  // an unreadable collection adds nothing
        for (auto& s : hits.value()) gathered.push_back(std::move(s));
    }
    // Ranking reorders only the songs gathered so far and does not reach into collections left out
    // by the limit. Lyrics hits keep the order of their collections.
    if (!request.lyrics) domain::songbook::rank_by_relevance(gathered, request.query);
    if (gathered.size() > request.limit) gathered.resize(request.limit);
    return gathered;
}

Expected<Song, WriteError> SongbookService::create_song(const std::string& collection_id,
                                                       const domain::songbook::SongDraft& draft) const {
    auto stored = ports_.writer->create_song(collection_id, draft);
    if (stored) ports_.revision->bump();
    return stored;
}

Expected<Song, WriteError> SongbookService::update_song(const std::string& collection_id, const std::string& song_id,
                                                       const domain::songbook::SongDraft& draft) const {
    auto stored = ports_.writer->update_song(collection_id, song_id, draft);
    if (stored) ports_.revision->bump();
    return stored;
}

Expected<bool, WriteError> SongbookService::delete_song(const std::string& collection_id,
                                                        const std::string& song_id) const {
    auto deleted = ports_.writer->delete_song(collection_id, song_id);
    // Both tests are needed: the first says the call succeeded, the second that a song was really
    // removed. Deleting an unknown song is a success with false and changes no content.
    if (deleted && deleted.value()) ports_.revision->bump();
    return deleted;
}

Expected<Collection, ImportError> SongbookService::import(const ImportRequest& request) const {
    using Kind = ImportError::Kind;
    if (!request.bytes) return fail(ImportError{Kind::MissingFile, {}});
    if (request.bytes->empty()) return fail(ImportError{Kind::EmptyFile, {}});
    if (!domain::is_sqlite_header(*request.bytes)) return fail(ImportError{Kind::NotSqlite, {}});
    auto id = domain::songbook::collection_id_from(request.collection_id, request.file_name);
    // The variant holds either a usable module name or the text saying why the id was refused.
    if (auto* refused = std::get_if<std::string>(&id)) return fail(ImportError{Kind::InvalidCollectionId, *refused});
    const auto& name = std::get<domain::ModuleName>(id);

    auto installed = ports_.store->install(name, *request.bytes, request.overwrite);
    if (!installed) {
        const auto& e = installed.error();
        switch (e.kind) {
            case domain::ModuleInstallError::Kind::AlreadyInstalled:
                return fail(ImportError{Kind::CollectionExists, name.text()});
            case domain::ModuleInstallError::Kind::Invalid: return fail(ImportError{Kind::InvalidModule, e.message});
            // Io leaves the switch for the return below it. With no default case, the compiler can
            // warn when a new kind is not handled.
            case domain::ModuleInstallError::Kind::Io: break;
        }
        return fail(ImportError{Kind::Io, e.message});
    }
    // The install call itself succeeded but gave no record, so nothing was put in place and the
    // revision must not move.
    if (!installed.value()) return fail(ImportError{Kind::Unreadable, {}});
    ports_.revision->bump();
    return std::move(*installed.value());
}

Expected<Collection, ImportError> SongbookService::import_archive(const ArchiveImportRequest& request) const {
    // Declared outside the branch because `bytes` becomes a view into it, which must stay valid
    // until import() returns.
    std::string extracted;
    std::string_view bytes = request.bytes;
    if (domain::is_zip_header(bytes)) {
        auto database = ports_.archive->extract_songbook_database(bytes);
        if (!database) return fail(ImportError{ImportError::Kind::InvalidModule, database.error()});
        extracted = std::move(database.value());
        bytes = extracted;
    }
    // Bytes are always set here, so MissingFile cannot come back from this path. Unpacked data
    // gets the same checks as a plain file.
    return import(ImportRequest{request.file_name, request.collection_id, bytes, request.overwrite});
}

Expected<std::string, DeleteError> SongbookService::delete_collection(const std::string& collection_id) const {
    auto id = domain::songbook::sanitize_module_id(collection_id);
    if (auto* refused = std::get_if<std::string>(&id)) return fail(DeleteError{DeleteError::Kind::InvalidId, *refused});
    const auto& name = std::get<domain::ModuleName>(id);
    auto removed = ports_.store->remove(name);
    if (!removed) return fail(DeleteError{DeleteError::Kind::Failed, removed.error()});
    // Removing nothing is an error here, whereas delete_song() reports it as a plain false.
    if (!removed.value()) return fail(DeleteError{DeleteError::Kind::NotFound, name.text()});
    ports_.revision->bump();
    return name.text();
}

}  // namespace orvane::app::songbook
