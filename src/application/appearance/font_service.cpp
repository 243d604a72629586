/*
 * Keeps an in-memory font list in step with the repository's files and index. An upload is
 * checked, compared byte for byte with the listed files, stored, named and then appended; a
 * removal takes the entry out of the list first and its file second. Both end by rewriting the
 * index. After construction the list is read and changed under mu_, which is free again while a
 * new file or the index is written.
 */
#include "application/appearance/font_service.hpp"

#include "application/appearance/entry_list.hpp"
#include "domain/appearance/file_names.hpp"
#include "domain/shared/text.hpp"

namespace orvane::app::appearance {

namespace dom = domain::appearance;

namespace {
constexpr std::string_view kFallbackFileName = "font.ttf";
}

// fonts_ is filled through repository_, not the parameter, which has been moved from by then; this
// needs repository_ declared before fonts_ in the class.
FontService::FontService(std::shared_ptr<FontRepository> repository, std::shared_ptr<IdGenerator> ids,
                         std::shared_ptr<FontNameReader> names)
    : repository_(std::move(repository)), ids_(std::move(ids)), names_(std::move(names)), fonts_(repository_->load()) {}

std::vector<FontFace> FontService::fonts() const {
    std::lock_guard lock(mu_);
    return fonts_;
}

Expected<FontFace, AppearanceError> FontService::upload(std::string_view file_name, std::string_view bytes,
                                                        const std::optional<std::string>& display_name) {
    if (bytes.empty()) return fail(AppearanceError::empty());
    const auto rule_name = domain::is_blank(file_name) ? kFallbackFileName : file_name;
    const auto safe = dom::sanitize_file_name(rule_name);
    if (!dom::font_format_ok(safe, bytes)) return fail(AppearanceError::unsupported());

    {
        std::lock_guard lock(mu_);
        for (const auto& font : fonts_) {
            auto stored = font.stored_file_name();
            if (!stored) continue;
            auto existing = repository_->read_file(*stored);
            // A listed file that cannot be read counts as different, so it does not stop the
            // upload.
            if (existing && *existing == bytes) return font;
        }
    }

    const std::string prefix = "font-" + ids_->new_id() + "_";
    // The prefix counts towards the limit: a 20-byte prefix leaves the name kMaxStoredNameBytes
    // minus 20.
    const std::string stored = prefix + dom::fit_file_name(safe, dom::kMaxStoredNameBytes - prefix.size());
    if (auto stored_ok = repository_->store_file(stored, bytes); !stored_ok) return fail(stored_ok.error());

    FontFace font;
    if (auto family = names_->read_family_name(bytes)) {
        // Reads the name as given, so the font.ttf used for a blank name does not become the
        // family.
        font.family = dom::css_family(*family);
    } else if (auto stem = dom::file_stem(file_name); stem && !domain::is_blank(*stem)) {
        font.family = dom::css_family(*stem);
    } else {
        font.family = std::string(dom::kFallbackFamily);
    }
    font.id = "font-" + ids_->new_id();
    font.name = display_name && !domain::is_blank(*display_name) ? std::string(domain::trim_unicode(*display_name))
                                                                  : font.family;
    font.url = FontFace::custom_url(stored);
    {
        std::lock_guard lock(mu_);
        fonts_.push_back(font);
    }
    persist();
    return font;
}

Expected<Done, AppearanceError> FontService::remove(const std::string& id) {
    auto removed = take_first(fonts_, mu_, id);
    if (!removed) return fail(AppearanceError::not_found());
    if (auto name = removed->stored_file_name()) repository_->remove_file(*name);
    persist();
    return Done{};
}

std::shared_ptr<const OpenedFile> FontService::open_file(const std::string& stored_file_name) const {
    return repository_->open_file(stored_file_name);
}

void FontService::persist() {
    // Taken before the copy: were the list copied first, a slower writer could put an older list
    // over a newer index.
    std::lock_guard persist_lock(persist_mu_);
    std::vector<FontFace> copy;
    {
        std::lock_guard lock(mu_);
        copy = fonts_;
    }
    repository_->save_custom(copy);
}

}  // namespace orvane::app::appearance
