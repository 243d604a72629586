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
    if (!found.value()) return fail(SongbookError{SongbookError::Kind::SongNotFound, {}});
    return std::move(*found.value());
}

Expected<std::vector<Song>, SongbookError> SongbookService::songs(const std::string& collection_id,
                                                                  const std::string& search,
                                                                  bool headers_only) const {
    auto query = domain::songbook::normalize_for_search(search);
    auto listed = ports_.source->songs(collection_id, !headers_only);
    if (!listed) return fail(from_source(listed.error()));
    auto list = std::move(listed.value());
    if (!query.empty())
        std::erase_if(list, [&](const Song& s) { return !s.matches(query, !headers_only); });
    return list;
}

std::optional<Song> SongbookService::find_song(const std::string& song_id) const {
    for (const auto& c : ports_.source->collections()) {
        auto found = ports_.source->song(c.id, song_id);
        if (found && found.value()) return std::move(*found.value());
    }
    return std::nullopt;
}

std::vector<Song> SongbookService::search(const domain::songbook::SearchRequest& request) const {
    if (request.query.empty()) return {};
    std::vector<Song> gathered;
    for (const auto& c : ports_.source->collections()) {
        if (!request.wants(c.id)) continue;
        if (gathered.size() >= request.limit) break;
        auto hits = ports_.source->search(c.id, request.query, request.lyrics, request.limit - gathered.size());
        if (!hits) continue;  // an unreadable collection adds nothing
        for (auto& s : hits.value()) gathered.push_back(std::move(s));
    }
    if (!request.lyrics) domain::songbook::rank_by_relevance(gathered, request.query);
    if (gathered.size() > request.limit) gathered.resize(request.limit);
    return gathered;
}

}  // namespace orvane::app::songbook
