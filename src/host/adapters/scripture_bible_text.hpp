#pragma once
// Verse slides read the Bible through the scripture service: its strict chapter reads, which
// never give the built-in demonstration verses.
#include <memory>

#include "application/broadcast/bible_text.hpp"
#include "application/scripture/scripture_service.hpp"

namespace orvane::host::adapters {

class ScriptureBibleText final : public app::broadcast::BibleText {
public:
    explicit ScriptureBibleText(std::shared_ptr<const app::scripture::ScriptureService> scripture)
        : scripture_(std::move(scripture)) {}

    std::optional<std::vector<app::broadcast::BibleBook>> books(const std::string& translation) override;
    std::vector<app::broadcast::BibleVerse> chapter_verses_strict(const std::string& translation,
                                                                  const std::string& book_code,
                                                                  std::uint32_t chapter) override;

private:
    std::shared_ptr<const app::scripture::ScriptureService> scripture_;
};

}  // namespace orvane::host::adapters
