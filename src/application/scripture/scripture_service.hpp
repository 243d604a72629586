#pragma once
// The one entry point to Bible text, for the routes and for live presentation: installed
// translations, books, chapters, two translations side by side and search. It keeps no state:
// every call reads the module folder and files again through the ports, so it may be shared by
// every request thread. Where the modules give nothing, the reads answer with built-in
// demonstration content, except `chapter_verses_strict`, which slide building relies on.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/scripture/ports.hpp"
#include "application/scripture/scripture_error.hpp"
#include "application/shared/content_revision.hpp"
#include "application/shared/expected.hpp"
#include "domain/scripture/book.hpp"
#include "domain/scripture/translation.hpp"
#include "domain/scripture/verse.hpp"

namespace orvane::app::scripture {

struct ScripturePorts {
    std::shared_ptr<ModuleStore> store;
    std::shared_ptr<ScriptureSource> source;
    std::shared_ptr<ModuleArchive> archive;
    // Bumped after every change of the module folder.
    std::shared_ptr<ContentRevision> revision;
};

// Hits per installed translation in a search.
inline constexpr std::int64_t kSearchLimitPerTranslation = 10;

class ScriptureService {
public:
    explicit ScriptureService(ScripturePorts ports) : ports_(std::move(ports)) {}

    std::vector<domain::scripture::Translation> translations() const;
    // The module's books in its order, or the three demo books when it gives none.
    Expected<std::vector<domain::scripture::Book>, ScriptureError> books(const std::string& translation) const;
    // John 1 when book and chapter are absent; the demo John 3:16 when "JHN" 3 gives nothing.
    Expected<std::vector<domain::scripture::Verse>, ScriptureError> verses(
        const std::string& translation, const std::optional<std::string>& book,
        const std::optional<std::uint32_t>& chapter) const;
    // The chapter's cleaned verses labelled with `book` as given; empty, never demo content,
    // for an invalid code, an unknown book, a missing module or an empty chapter.
    std::vector<domain::scripture::Verse> chapter_verses_strict(const std::string& translation,
                                                                const std::string& book,
                                                                std::uint32_t chapter) const;
    Expected<std::vector<domain::scripture::DualVerse>, ScriptureError> dual_verses(
        const std::optional<std::string>& book, const std::optional<std::uint32_t>& chapter,
        const std::optional<std::string>& primary, const std::optional<std::string>& secondary) const;
    // At most ten hits per installed translation, in translation order; never fails.
    std::vector<domain::scripture::Verse> search(const std::string& query) const;

private:
    std::vector<domain::scripture::Verse> chapter_verses(const std::string& code, std::uint32_t book_number,
                                                         std::uint32_t chapter, const std::string& book_code) const;

    ScripturePorts ports_;
};

}  // namespace orvane::app::scripture
