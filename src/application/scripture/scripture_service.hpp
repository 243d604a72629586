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
#include "domain/scripture/registry.hpp"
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

// An uploaded module file as the upload form gave it.
struct UploadedModule {
    std::string bytes;
    std::optional<std::string> file_name;
    std::optional<std::string> code;  // as typed; used when not blank
    bool overwrite = false;
};

// What a registry download will fetch, and under which code it installs.
struct DownloadPlan {
    domain::ModuleCode code;
    std::string download_url;
};

// The code tried for a download that names neither code nor file.
inline constexpr std::string_view kDefaultDownloadCode = "MODULE";

// The largest module accepted, uploaded or extracted.
inline constexpr std::size_t kMaxUploadedModuleBytes = 314'572'800;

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


    // A plain module or a ZIP holding one, under the typed code or the file name's stem.
    Expected<domain::scripture::Translation, ScriptureError> install_upload(const UploadedModule& upload) const;
    // The registry's Bible translations, marked installed by lower-cased code, and the count of
    // the entries of other kinds.
    domain::scripture::RegistryModules registry_modules(const std::vector<domain::scripture::RegistryEntry>& entries) const;
    // Settles the code (given, else the file name's stem, else "MODULE") and checks the address;
    // touches no file.
    Expected<DownloadPlan, ScriptureError> prepare_download(const std::optional<std::string>& code,
                                                            const std::optional<std::string>& file_name,
                                                            const std::optional<std::string>& download_url) const;
    // A registry download, always read as a ZIP archive; replaces an installed module.
    Expected<domain::scripture::Translation, ScriptureError> install_downloaded(const domain::ModuleCode& code,
                                                                              std::string_view bytes) const;
    // The validated code of the removed module.
    Expected<std::string, ScriptureError> remove_module(const std::string& code) const;

private:
    Expected<domain::scripture::Translation, ScriptureError> install_database(const domain::ModuleCode& code,
                                                                            std::string_view database,
                                                                            bool overwrite) const;
    std::vector<domain::scripture::Verse> chapter_verses(const std::string& code, std::uint32_t book_number,
                                                         std::uint32_t chapter, const std::string& book_code) const;

    ScripturePorts ports_;
};

}  // namespace orvane::app::scripture
