/*
 * Keeps the list of backgrounds in memory and passes file and index work to the repository. An
 * upload is checked, stored as a file, added to the list and then written to the index; a removal
 * takes the entry out of the list first, then deletes its file and rewrites the index. The index
 * is rebuilt from the whole list each time, so persist must run after the list has changed and
 * with mu_ released.
 */
#include "application/appearance/appearance_service.hpp"

#include "application/appearance/entry_list.hpp"
#include "domain/appearance/file_names.hpp"
#include "domain/shared/text.hpp"

namespace orvane::app::appearance {

namespace dom = domain::appearance;

namespace {
constexpr std::string_view kFallbackBase = "background.jpg";
constexpr std::string_view kFallbackName = "Мой фон";
}  // namespace

// The list is loaded through the member, as the parameter is already moved from. This relies on
// repository_ being declared before backgrounds_.
AppearanceService::AppearanceService(std::shared_ptr<BackgroundRepository> repository, std::shared_ptr<IdGenerator> ids)
    : repository_(std::move(repository)), ids_(std::move(ids)), backgrounds_(repository_->load()) {}

std::vector<Background> AppearanceService::backgrounds() const {
    std::lock_guard lock(mu_);
    return backgrounds_;
}

Expected<Background, AppearanceError> AppearanceService::upload(std::string_view file_name,
                                                                const std::optional<std::string>& content_type,
                                                                std::string_view bytes,
                                                                const std::optional<std::string>& display_name) {
    if (bytes.empty()) return fail(AppearanceError::empty());
    auto kind = dom::kind_for(file_name, content_type);
    if (!kind) return fail(AppearanceError::unsupported());

    // The fallback serves only the stored name; the kind above was judged from the name as sent.
    auto base = domain::is_blank(file_name) ? kFallbackBase : file_name;
    const std::string prefix = "bg-" + ids_->new_id() + "_";
    // The prefix uses up part of the byte limit, so the rest is fitted to what remains. The prefix
    // must stay shorter than the limit, or the unsigned subtraction wraps.
    const auto safe = dom::fit_file_name(dom::sanitize_file_name(base), dom::kMaxStoredNameBytes - prefix.size());
    const std::string stored = prefix + safe;
    // Storing comes before listing, so a failed write leaves no entry without a file.
    if (auto stored_ok = repository_->store_file(stored, bytes); !stored_ok) return fail(stored_ok.error());

    Background background;
    // A second id, unrelated to the one in the file name, so the file can be found only through
    // the entry's value.
    background.id = "bg-" + ids_->new_id();
    if (display_name && !domain::is_blank(*display_name)) {
        background.name = std::string(domain::trim_unicode(*display_name));
    } else if (auto stem = dom::file_stem(file_name); stem && !domain::is_blank(*stem)) {
        background.name = std::string(*stem);
    } else {
        background.name = std::string(kFallbackName);
    }
    background.kind = *kind;
    background.value = Background::custom_value(stored);
    {
        std::lock_guard lock(mu_);
        backgrounds_.push_back(background);
    }
    persist();
    return background;
}

Expected<Done, AppearanceError> AppearanceService::remove(const std::string& id) {
    auto removed = take_first(backgrounds_, mu_, id);
    if (!removed) return fail(AppearanceError::not_found());
    // An entry without a stored file name has nothing on disk to delete.
    if (auto name = removed->stored_file_name()) repository_->remove_file(*name);
    persist();
    return Done{};
}

// Since persist writes what the list then holds, the next upload or removal drops the earlier
// uploads from the index.
void AppearanceService::reset() {
    auto defaults = repository_->defaults();
    std::lock_guard lock(mu_);
    backgrounds_ = std::move(defaults);
}

Background AppearanceService::add_legacy_demo() {
    auto demo = dom::legacy_demo_background();
    std::lock_guard lock(mu_);
    backgrounds_.push_back(demo);
    return demo;
}

std::shared_ptr<const OpenedFile> AppearanceService::open_file(const std::string& stored_file_name) const {
    return repository_->open_file(stored_file_name);
}

// Filters out entries that are not custom and keeps the others in display order.
void AppearanceService::persist() {
    std::lock_guard persist_lock(persist_mu_);
    std::vector<Background> custom;
    {
        std::lock_guard lock(mu_);
        for (const auto& b : backgrounds_)
            if (b.is_custom()) custom.push_back(b);
    }
    repository_->save_custom(custom);
}

}  // namespace orvane::app::appearance
