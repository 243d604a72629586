/*
 * Installs a module file so that the target name never shows unvalidated bytes. The bytes go to a
 * temporary file beside the target, the validator judges that file by its path, and only then is
 * it renamed into place. The `AtomicFile` object owns the temporary, so an early return after its
 * creation also removes it. A separate sweep clears temporaries whose writer was killed before
 * that clean-up could run.
 */
#include "infrastructure/fs/install_file.hpp"

#include <sys/stat.h>

#include "infrastructure/fs/atomic_file.hpp"
#include "infrastructure/fs/os_error.hpp"

namespace orvane::infra::fs {

using domain::ModuleInstallError;

app::Expected<bool, ModuleInstallError> install_file(const std::filesystem::path& directory,
                                                     std::string_view file_name, std::string_view bytes,
                                                     bool overwrite, const ModuleValidator& validate,
                                                     const BeforeReplace& before_replace) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) return app::fail(ModuleInstallError::io("Не удалось создать каталог модулей: " + os_error_text(ec)));

    auto target = directory / std::filesystem::path(std::string(file_name));
    struct stat st {};
    // `stat` follows links and succeeds for a directory too, so anything reachable under the name
    // counts as existing. The flag later becomes the return value.
    bool existed = ::stat(target.c_str(), &st) == 0;
    // An early refusal that spares the write and the validation; the rename below checks again.
    if (existed && !overwrite) return app::fail(ModuleInstallError::already_installed());

    auto file = AtomicFile::create(target);
    if (!file) return app::fail(ModuleInstallError::io("Не удалось записать модуль: " + os_error_text(file.error())));
    // `finish` has to come before validation, so that the validator reads the complete file from
    // its path.
    if ((ec = file->write(bytes)) || (ec = file->finish()))
        return app::fail(ModuleInstallError::io("Не удалось записать модуль: " + os_error_text(ec)));

    if (auto verdict = validate(file->temp_path()); !verdict)
        return app::fail(ModuleInstallError::invalid(verdict.error()));

    // Runs only once the new file is accepted, so a rejected upload leaves the old file's
    // belongings alone. It is called even when no target exists yet.
    if (before_replace)
        if (auto cleared = before_replace(target))
            return app::fail(ModuleInstallError::io("Не удалось установить модуль: " + os_error_text(cleared)));

    // Without overwrite the rename refuses to replace, so a file that appeared meanwhile is kept.
    ec = overwrite ? file->commit() : file->commit_if_absent();
    if (ec == std::errc::file_exists && !overwrite) return app::fail(ModuleInstallError::already_installed());
    if (ec) return app::fail(ModuleInstallError::io("Не удалось установить модуль: " + os_error_text(ec)));
    return existed;
}

void remove_install_leftovers(const std::filesystem::path& directory) {
    std::error_code ec;
    std::filesystem::directory_iterator it(directory, ec);
    if (ec) return;
    for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        auto name = it->path().filename().string();
        // "<name>.<8 hex digits>.tmp" with a name of at least one character.
        constexpr std::size_t kTail = 1 + 8 + 4;
        // The tail is 13 characters: "a.so.1234abcd.tmp" has 17, so the first 4, "a.so", are
        // tested as the name.
        if (name.size() <= kTail || !is_unique_temp_of(name, std::string_view(name).substr(0, name.size() - kTail)))
            continue;
        std::error_code kind_ec;
        // A directory with a matching name is kept. A failed check or removal stays in `kind_ec`,
        // and the sweep goes on to the next entry.
        if (it->is_regular_file(kind_ec)) std::filesystem::remove(it->path(), kind_ec);
    }
}

}  // namespace orvane::infra::fs
