/*
 * Treats the files of one folder as the installed modules: lists them, finds one by code, writes a
 * new one and deletes one by path. list and install take their metadata from read_module_info,
 * while locate works from names alone and opens no module. The two build functions join this store
 * with the SQLite row reader and a revision into one service.
 */
#include "infrastructure/scripture/file_module_store.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "domain/host/text.hpp"
#include "domain/shared/text.hpp"
#include "infrastructure/fs/install_file.hpp"
#include "infrastructure/fs/utf8.hpp"
#include "infrastructure/scripture/sqlite_scripture_source.hpp"

namespace orvane::infra::scripture {

namespace stdfs = std::filesystem;
using domain::ascii_lower;
using domain::scripture::Translation;

namespace {

// The suffix must already be lower case, because only the text is folded.
bool ends_with_nocase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && ascii_lower(text.substr(text.size() - suffix.size())) == suffix;
}

std::string path_text(const stdfs::path& path) { return domain::host::lossy_utf8(path.native()); }

// The file stem (the name less its last extension) with every trailing ".bbl" removed; none
// when the stem is not valid UTF-8.
std::optional<std::string> module_code_of(const stdfs::path& path) {
    // For "KJV.bbl.mybible" the stem is "KJV.bbl" and the code "KJV".
    std::string stem = path.stem().native();
    if (!fs::is_valid_utf8(stem)) return std::nullopt;
    while (stem.size() >= 4 && stem.compare(stem.size() - 4, 4, ".bbl") == 0) stem.resize(stem.size() - 4);
    return stem;
}

// What SQLite itself keeps beside a database: never a module of its own.
bool is_sqlite_side_file(std::string_view name) {
    static constexpr std::array<std::string_view, 3> kSuffixes{"-wal", "-shm", "-journal"};
    for (auto s : kSuffixes)
        if (ends_with_nocase(name, s)) return true;
    return false;
}

// symlink_status does not follow links, so a link whose target is gone still counts as an entry.
bool entry_exists(const stdfs::path& path) {
    std::error_code ec;
    return stdfs::exists(stdfs::symlink_status(path, ec));
}

}  // namespace

// A module that cannot be read still gets a record, filled with the defaults of TranslationInfo; a
// stem that is not UTF-8 gives an empty code.
Translation translation_at(const stdfs::path& path) {
    auto info = read_module_info(path);
    return Translation::from_module(module_code_of(path).value_or(""), info.description, info.language,
                                    info.has_apocrypha, path_text(path));
}

std::vector<Translation> FileModuleStore::list() {
    std::vector<Translation> out;
    std::error_code ec;
    stdfs::directory_iterator it(modules_dir_(), ec);
    if (ec) return out;
    // The increment reports through ec instead of throwing, so a read error ends the scan with the
    // modules found so far.
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const auto& path = it->path();
        auto extension = path.extension().native();  // with its dot; empty for ".sqlite3" alone
        if (extension.size() < 2 || !fs::is_valid_utf8(extension)) continue;
        // Only the last extension counts: "KJV.bbl.mybible" passes as "mybible", while
        // "KJV.SQLite3-wal" has "sqlite3-wal" and drops out without a test of its own.
        auto lowered = ascii_lower(std::string_view(extension).substr(1));
        if (lowered != "mybible" && lowered != "sqlite3") continue;
        out.push_back(translation_at(path));
    }
    return out;
}

std::optional<std::string> FileModuleStore::locate(const std::string& code) {
    auto dir = modules_dir_();
    // Exact names come first, so where file names are case-sensitive "KJV.SQLite3" wins over
    // "kjv.sqlite3" for the code "KJV", whatever order the folder is read in.
    for (const char* suffix : {".SQLite3", ".sqlite3", ".bbl.mybible"}) {
        auto candidate = dir / (code + suffix);
        if (entry_exists(candidate)) return path_text(candidate);
    }
    std::error_code ec;
    stdfs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const auto& path = it->path();
        // Without this, "KJV.SQLite3-wal" could be the answer for "KJV", since its stem is the
        // same as the module's.
        if (is_sqlite_side_file(path.filename().native())) continue;
        auto stem = module_code_of(path);
        if (stem && stem->size() == code.size() && ascii_lower(*stem) == ascii_lower(code)) return path_text(path);
    }
    return std::nullopt;
}

app::Expected<Translation, domain::ModuleInstallError> FileModuleStore::install(const domain::ModuleCode& code,
                                                                                 std::string_view bytes,
                                                                                 bool overwrite, bool validate) {
    auto dir = modules_dir_();
    // The callback runs the module check on the path install_file hands it; with validate off it
    // accepts any bytes.
    auto installed = fs::install_file(dir, code.file_name(), bytes, overwrite,
                                      [validate](const stdfs::path& temp) -> app::Expected<app::Done, std::string> {
                                          if (!validate) return app::Done{};
                                          return validate_bible_module(temp);
                                      });
    if (!installed) return app::fail(installed.error());
    auto target = dir / code.file_name();
    // Metadata is read from the file under its final name, and the code is the one given, not one
    // derived from the stem.
    auto info = read_module_info(target);
    return Translation::from_module(code.text(), info.description, info.language, info.has_apocrypha,
                                    path_text(target));
}

// Gives nothing on success and the system's message on failure; a path that no longer exists is a
// failure too.
std::optional<std::string> FileModuleStore::remove(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return std::nullopt;
    return std::error_code(errno, std::generic_category()).message();
}

std::shared_ptr<app::scripture::ScriptureService> build_service_at(DirectoryProvider modules_dir,
                                                                   std::shared_ptr<app::ContentRevision> revision) {
    app::scripture::ScripturePorts ports;
    ports.store = std::make_shared<FileModuleStore>(std::move(modules_dir));
    ports.source = std::make_shared<SqliteScriptureSource>();
    // The archive reader arrives with module uploads; nothing reads archives before.
    ports.revision = std::move(revision);
    return std::make_shared<app::scripture::ScriptureService>(std::move(ports));
}

std::shared_ptr<app::scripture::ScriptureService> build_service(const std::filesystem::path& data_dir,
                                                                std::shared_ptr<app::ContentRevision> revision) {
    // The folder is captured by value because the provider lives on in the store after this call
    // returns.
    return build_service_at([dir = data_dir / kModulesFolder] { return dir; }, std::move(revision));
}

}  // namespace orvane::infra::scripture
