#pragma once
// How slide building and stepping read songs and Bible text. Nothing here fails: what cannot be
// read is absent or empty.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/broadcast/bible_text.hpp"
#include "application/songbook/songbook_service.hpp"
#include "domain/songbook/song.hpp"

namespace orvane::host::navigation {

using app::broadcast::BibleBook;
using app::broadcast::BibleVerse;

class NavigationContent {
public:
    virtual ~NavigationContent() = default;
    virtual std::optional<domain::songbook::Song> song(const std::optional<std::string>& collection_id,
                                                       const std::string& song_id) = 0;
    virtual std::optional<BibleBook> book(const std::string& translation, const std::string& book_code) = 0;
    virtual std::vector<BibleVerse> chapter(const std::string& translation, const std::string& book_code,
                                            std::uint32_t chapter) = 0;
};

// Over the songbook service and the Bible text.
class ContextNavigationContent final : public NavigationContent {
public:
    ContextNavigationContent(std::shared_ptr<const app::songbook::SongbookService> songbook,
                             std::shared_ptr<app::broadcast::BibleText> bible)
        : songbook_(std::move(songbook)), bible_(std::move(bible)) {}

    // The named collection first; failing that, or on any failure there, every collection.
    std::optional<domain::songbook::Song> song(const std::optional<std::string>& collection_id,
                                               const std::string& song_id) override;
    // The first book whose code equals the given one ignoring ASCII case.
    std::optional<BibleBook> book(const std::string& translation, const std::string& book_code) override;
    std::vector<BibleVerse> chapter(const std::string& translation, const std::string& book_code,
                                    std::uint32_t chapter) override;

private:
    std::shared_ptr<const app::songbook::SongbookService> songbook_;
    std::shared_ptr<app::broadcast::BibleText> bible_;
};

}  // namespace orvane::host::navigation
