#pragma once
// Stand-ins for the live service's neighbours that are not built yet: Bible text without modules.
#include "application/broadcast/bible_text.hpp"
#include "application/broadcast/ports.hpp"

namespace orvane::host::adapters {

// Until the scripture service is wired in (it replaces this): no translation has books or
// verses, so SHOW_VERSE answers "verse_not_found" and verse slides step nowhere.
class NoBibleText final : public app::broadcast::BibleText {
public:
    std::optional<std::vector<app::broadcast::BibleBook>> books(const std::string&) override { return std::nullopt; }
    std::vector<app::broadcast::BibleVerse> chapter_verses_strict(const std::string&, const std::string&,
                                                                  std::uint32_t) override {
        return {};
    }
};

}  // namespace orvane::host::adapters
