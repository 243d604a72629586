#pragma once
// Installed Bible translations as module files in one folder. The store writes "{code}.SQLite3"
// itself and accepts the other forms found there (".sqlite3", ".bbl.mybible", ".mybible", any
// case by the scan of `locate`). The folder and its files are the whole state: the folder is
// asked for at every call and nothing is cached. Safe on many threads at once.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/scripture/ports.hpp"
#include "application/scripture/scripture_service.hpp"
#include "application/shared/content_revision.hpp"

namespace orvane::infra::scripture {

inline constexpr const char* kModulesFolder = "bible_modules";

using DirectoryProvider = std::function<std::filesystem::path()>;

// The Translation record of a module file: info read from it, the code from the file stem less
// every trailing ".bbl".
domain::scripture::Translation translation_at(const std::filesystem::path& path);

class FileModuleStore final : public app::scripture::ModuleStore {
public:
    explicit FileModuleStore(DirectoryProvider modules_dir) : modules_dir_(std::move(modules_dir)) {}

    // Entries whose extension is "mybible" or "sqlite3" (any ASCII case), in the folder's order.
    std::vector<domain::scripture::Translation> list() override;
    // "{code}.SQLite3", "{code}.sqlite3", "{code}.bbl.mybible", then the first entry whose stem
    // (less ".bbl") equals the code ignoring ASCII case. SQLite's own "-wal", "-shm" and
    // "-journal" files beside a module are never an answer.
    std::optional<std::string> locate(const std::string& code) override;
    app::Expected<domain::scripture::Translation, domain::ModuleInstallError> install(
        const domain::ModuleCode& code, std::string_view bytes, bool overwrite, bool validate) override;
    std::optional<std::string> remove(const std::string& path) override;

private:
    DirectoryProvider modules_dir_;
};

// The service over the module folder the provider gives at each call.
std::shared_ptr<app::scripture::ScriptureService> build_service_at(DirectoryProvider modules_dir,
                                                                   std::shared_ptr<app::ContentRevision> revision);
// The same over "bible_modules" of the data directory chosen at start-up.
std::shared_ptr<app::scripture::ScriptureService> build_service(const std::filesystem::path& data_dir,
                                                                std::shared_ptr<app::ContentRevision> revision);

}  // namespace orvane::infra::scripture
