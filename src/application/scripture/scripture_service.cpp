#include "application/scripture/scripture_service.hpp"

#include <variant>

#include "domain/scripture/builtin.hpp"
#include "domain/shared/module_file.hpp"

namespace orvane::app::scripture {

namespace ds = domain::scripture;

namespace {

// The normalised code, or the rule's message.
std::variant<std::string, std::string> parse_code(const std::string& text) {
    auto parsed = domain::ModuleCode::stem(text);
    if (auto* code = std::get_if<domain::ModuleCode>(&parsed)) return std::variant<std::string, std::string>(
        std::in_place_index<0>, code->text());
    return std::variant<std::string, std::string>(std::in_place_index<1>, std::get<std::string>(parsed));
}

ScriptureError invalid_translation(std::string message) {
    return {ScriptureError::Kind::InvalidTranslation, std::move(message)};
}

}  // namespace

std::vector<ds::Translation> ScriptureService::translations() const { return ports_.store->list(); }

Expected<std::vector<ds::Book>, ScriptureError> ScriptureService::books(const std::string& translation) const {
    auto code = parse_code(translation);
    if (code.index() == 1) return fail(invalid_translation(std::get<1>(code)));
    std::vector<RawBook> raw;
    if (auto path = ports_.store->locate(std::get<0>(code))) raw = ports_.source->books(*path);
    std::vector<ds::Book> out;
    out.reserve(raw.size());
    for (const auto& b : raw)
        out.push_back(ds::Book::from_module_row(b.book_number, b.short_name, b.long_name, b.chapters_count.value_or(1)));
    if (out.empty()) return ds::fallback_books();
    return out;
}

std::vector<ds::Verse> ScriptureService::chapter_verses(const std::string& code, std::uint32_t book_number,
                                                        std::uint32_t chapter, const std::string& book_code) const {
    auto path = ports_.store->locate(code);
    if (!path) return {};
    auto raw = ports_.source->verses(*path, book_number, chapter);
    std::vector<ds::Verse> out;
    out.reserve(raw.size());
    for (const auto& v : raw) out.push_back({book_code, ds::clean_verse_text(v.text), v.chapter, v.verse});
    return out;
}

Expected<std::vector<ds::Verse>, ScriptureError> ScriptureService::verses(
    const std::string& translation, const std::optional<std::string>& book,
    const std::optional<std::uint32_t>& chapter) const {
    auto code = parse_code(translation);
    if (code.index() == 1) return fail(invalid_translation(std::get<1>(code)));
    std::string book_code = book.value_or(ds::kDefaultBook);
    std::uint32_t number = chapter.value_or(ds::kDefaultChapter);
    if (auto book_number = ds::book_code_to_num(book_code)) {
        auto found = chapter_verses(std::get<0>(code), *book_number, number, book_code);
        if (!found.empty()) return found;
    }
    return ds::fallback_verses(book_code, number);
}

std::vector<ds::Verse> ScriptureService::chapter_verses_strict(const std::string& translation,
                                                               const std::string& book,
                                                               std::uint32_t chapter) const {
    auto code = parse_code(translation);
    if (code.index() == 1) return {};
    auto book_number = ds::book_code_to_num(book);
    if (!book_number) return {};
    return chapter_verses(std::get<0>(code), *book_number, chapter, book);
}

Expected<std::vector<ds::DualVerse>, ScriptureError> ScriptureService::dual_verses(
    const std::optional<std::string>& book, const std::optional<std::uint32_t>& chapter,
    const std::optional<std::string>& primary, const std::optional<std::string>& secondary) const {
    auto first = parse_code(primary.value_or(ds::kDefaultPrimary));
    if (first.index() == 1) return fail(invalid_translation(std::get<1>(first)));
    auto second = parse_code(secondary.value_or(ds::kDefaultSecondary));
    if (second.index() == 1) return fail(invalid_translation(std::get<1>(second)));
    std::string book_code = book.value_or(ds::kDefaultBook);
    std::uint32_t book_number = ds::book_code_to_num(book_code).value_or(ds::kDefaultBookNumber);
    std::uint32_t number = chapter.value_or(ds::kDefaultChapter);
    auto primary_verses = chapter_verses(std::get<0>(first), book_number, number, book_code);
    if (primary_verses.empty()) return ds::fallback_dual_verses(book_code, number);
    auto secondary_verses = chapter_verses(std::get<0>(second), book_number, number, book_code);
    return ds::merge_dual(primary_verses, secondary_verses, std::get<0>(second));
}

std::vector<ds::Verse> ScriptureService::search(const std::string& query) const {
    if (query.find(ds::kBuiltinSearchWord) != std::string::npos) return {ds::builtin_search_answer()};
    std::vector<ds::Verse> out;
    for (const auto& translation : ports_.store->list()) {
        for (const auto& hit : ports_.source->search(translation.file_path, query, kSearchLimitPerTranslation))
            out.push_back({ds::book_num_to_code(hit.book_number), ds::clean_verse_text(hit.text), hit.chapter,
                           hit.verse});
    }
    return out;
}

}  // namespace orvane::app::scripture
