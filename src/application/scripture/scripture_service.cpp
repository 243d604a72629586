/*
 * Turns a typed translation or module code into a normalised one, has the store find that module's
 * path and reads books, verses or search hits from it through the source. books(), verses() and
 * dual_verses() turn to built-in content when the module yields nothing, but still report an
 * invalid code as an error. Uploads and downloads each check their own input and meet in
 * install_database(). That method and remove_module() bump the shared content revision only after
 * the store has succeeded, so a failed change leaves the revision as it was.
 */
#include "application/scripture/scripture_service.hpp"

#include <variant>

#include "domain/scripture/builtin.hpp"
#include "domain/shared/text.hpp"
#include "domain/shared/module_file.hpp"

namespace orvane::app::scripture {

namespace ds = domain::scripture;

namespace {

// The normalised code, or the rule's message.
std::variant<std::string, std::string> parse_code(const std::string& text) {
    auto parsed = domain::ModuleCode::stem(text);
    // Both alternatives are std::string, so only the index tells them apart: 0 is the code, 1 the
    // message. Callers test for index 1 before they read the code, since std::get on the wrong
    // index throws.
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
    // A code with no module file leaves `raw` empty, so it ends in the same fallback as a module
    // without readable books.
    if (auto path = ports_.store->locate(std::get<0>(code))) raw = ports_.source->books(*path);
    std::vector<ds::Book> out;
    out.reserve(raw.size());
    // A book whose row has no chapter count is given 1 chapter.
    for (const auto& b : raw)
        out.push_back(ds::Book::from_module_row(b.book_number, b.short_name, b.long_name, b.chapters_count.value_or(1)));
    if (out.empty()) return ds::fallback_books();
    return out;
}

std::vector<ds::Verse> ScriptureService::chapter_verses(const std::string& code, std::uint32_t book_number,
                                                        std::uint32_t chapter, const std::string& book_code) const {
    // Expects a code that parse_code() has already normalised. The number selects the book in the
    // module, while `book_code` is only copied into each verse as its label. A missing module and
    // an empty chapter both come back as an empty list, and the callers choose what that means.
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
    // A book code that has no number skips the module and goes straight to the fallback, just as
    // an empty chapter does.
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
    // Both codes are checked before anything is read, so an invalid secondary code fails the call
    // even when the primary module has the chapter.
    auto first = parse_code(primary.value_or(ds::kDefaultPrimary));
    if (first.index() == 1) return fail(invalid_translation(std::get<1>(first)));
    auto second = parse_code(secondary.value_or(ds::kDefaultSecondary));
    if (second.index() == 1) return fail(invalid_translation(std::get<1>(second)));
    std::string book_code = book.value_or(ds::kDefaultBook);
    std::uint32_t book_number = ds::book_code_to_num(book_code).value_or(ds::kDefaultBookNumber);
    std::uint32_t number = chapter.value_or(ds::kDefaultChapter);
    auto primary_verses = chapter_verses(std::get<0>(first), book_number, number, book_code);
    // Only the primary side decides on the fallback. If the secondary module is missing or lacks
    // the chapter, its empty list still goes to the merge along with the primary verses.
    if (primary_verses.empty()) return ds::fallback_dual_verses(book_code, number);
    auto secondary_verses = chapter_verses(std::get<0>(second), book_number, number, book_code);
    return ds::merge_dual(primary_verses, secondary_verses, std::get<0>(second));
}

std::vector<ds::Verse> ScriptureService::search(const std::string& query) const {
    // The word may stand anywhere in the query, in exactly this case. The built-in verse is then
    // the whole answer and no module is searched.
    if (query.find(ds::kBuiltinSearchWord) != std::string::npos) return {ds::builtin_search_answer()};
    std::vector<ds::Verse> out;
    for (const auto& translation : ports_.store->list()) {
        // The source matches the stored text, markup included; cleaning happens only on the way
        // out. The limit holds for each translation and not for the total, so three installed
        // translations can give up to 30 hits.
        for (const auto& hit : ports_.source->search(translation.file_path, query, kSearchLimitPerTranslation))
            out.push_back({ds::book_num_to_code(hit.book_number), ds::clean_verse_text(hit.text), hit.chapter,
                           hit.verse});
    }
    return out;
}

namespace {

ScriptureError error_of(ScriptureError::Kind kind, std::string payload = {}) { return {kind, std::move(payload)}; }

}  // namespace

Expected<ds::Translation, ScriptureError> ScriptureService::install_database(const domain::ModuleCode& code,
                                                                            std::string_view database,
                                                                            bool overwrite) const {
    using Kind = ScriptureError::Kind;
    auto installed = ports_.store->install(code, database, overwrite, true);
    if (!installed) {
        const auto& e = installed.error();
        // An I/O failure breaks out of the switch to the StorageFailed return below it. A module
        // that is already installed reports its code as the payload, where the other two kinds
        // pass on the store's message.
        switch (e.kind) {
            case domain::ModuleInstallError::Kind::AlreadyInstalled: return fail(error_of(Kind::ModuleExists, code.text()));
            case domain::ModuleInstallError::Kind::Invalid: return fail(error_of(Kind::InvalidModule, e.message));
            case domain::ModuleInstallError::Kind::Io: break;
        }
        return fail(error_of(Kind::StorageFailed, e.message));
    }
    ports_.revision->bump();
    return std::move(*installed);
}

Expected<ds::Translation, ScriptureError> ScriptureService::install_upload(const UploadedModule& upload) const {
    using Kind = ScriptureError::Kind;
    if (upload.bytes.empty()) return fail(error_of(Kind::EmptyFile));
    // The limit itself is accepted: 314,572,800 bytes (300 MiB) pass and one byte more is refused.
    if (upload.bytes.size() > kMaxUploadedModuleBytes) return fail(error_of(Kind::TooLarge));
    // `database` is only a view, so the unpacked bytes need an owner that lives until
    // install_database() returns. Declared inside the branch, this string would be gone by then
    // and the view would dangle.
    std::string extracted;
    std::string_view database = upload.bytes;
    if (domain::is_zip_header(upload.bytes)) {
        auto found = ports_.archive->extract_database(upload.bytes);
        if (!found) return fail(error_of(Kind::InvalidArchive, found.error()));
        extracted = std::move(*found);
        database = extracted;
    }
    // Applies to a plain upload and to an unpacked one alike, because `database` points at
    // whichever is to be installed.
    if (!domain::is_sqlite_header(database)) return fail(error_of(Kind::NotASqliteModule));
    std::string name;
    if (upload.code && !domain::is_blank(*upload.code)) name = *upload.code;
    else if (upload.file_name) name = *upload.file_name;
    // A typed code takes the same path as a file name, stem extraction included, before the module
    // name rule judges it.
    auto parsed = domain::ModuleCode::stem(domain::module_stem_from_file_name(name));
    if (auto* refused = std::get_if<std::string>(&parsed)) return fail(error_of(Kind::InvalidModuleCode, *refused));
    return install_database(std::get<domain::ModuleCode>(parsed), database, upload.overwrite);
}

ds::RegistryModules ScriptureService::registry_modules(const std::vector<ds::RegistryEntry>& entries) const {
    std::vector<std::string> installed;
    for (const auto& t : ports_.store->list()) installed.push_back(domain::unicode_lower(t.code));
    return ds::RegistryModules::from_entries(entries, installed);
}

Expected<DownloadPlan, ScriptureError> ScriptureService::prepare_download(
    const std::optional<std::string>& code, const std::optional<std::string>& file_name,
    const std::optional<std::string>& download_url) const {
    using Kind = ScriptureError::Kind;
    if (!download_url || domain::is_blank(*download_url)) return fail(error_of(Kind::MissingDownloadUrl, ""));
    // Presence alone decides here: a code that is given is used even when blank, and the file name
    // is not consulted.
    std::string candidate = code ? *code
                            : file_name ? domain::module_kind_and_stem(*file_name).second
                                        : std::string(kDefaultDownloadCode);
    auto parsed = domain::ModuleCode::stem(candidate);
    if (auto* refused = std::get_if<std::string>(&parsed)) return fail(error_of(Kind::InvalidModuleCode, *refused));
    // Checked after the code, so a request with both a bad code and a refused address reports
    // InvalidModuleCode.
    if (!domain::allowed_download_url(*download_url)) return fail(error_of(Kind::DownloadUrlNotAllowed, ""));
    return DownloadPlan{std::get<domain::ModuleCode>(std::move(parsed)), *download_url};
}

Expected<ds::Translation, ScriptureError> ScriptureService::install_downloaded(const domain::ModuleCode& code,
                                                                              std::string_view bytes) const {
    // Only the archive is judged here; the database inside is left to the store's validation,
    // which install_database() switches on. `found` owns the bytes for as long as that call views
    // them.
    auto found = ports_.archive->extract_database(bytes);
    if (!found) return fail(error_of(ScriptureError::Kind::InvalidArchive, found.error()));
    return install_database(code, *found, true);
}

Expected<std::string, ScriptureError> ScriptureService::remove_module(const std::string& text) const {
    using Kind = ScriptureError::Kind;
    auto code = parse_code(text);
    // The rule is the one the reads use, but its message goes out as InvalidModuleCode instead of
    // InvalidTranslation.
    if (code.index() == 1) return fail(error_of(Kind::InvalidModuleCode, std::get<1>(code)));
    const auto& parsed = std::get<0>(code);
    auto path = ports_.store->locate(parsed);
    if (!path) return fail(error_of(Kind::ModuleNotFound, parsed));
    // The store returns a text only when the deletion failed, so a value here means the error
    // path, and the revision is not bumped.
    if (auto failed = ports_.store->remove(*path))
        return fail(error_of(Kind::StorageFailed, "Не удалось удалить модуль: " + *failed));
    ports_.revision->bump();
    return parsed;
}

}  // namespace orvane::app::scripture
