/*
 * Goes through a fixed list of folders, lists the regular files of each in the seed directory and
 * copies those whose name is still free under the data directory. The lookup in seed_modules
 * decides what counts as existing; the commit at the end of copy_into_place checks once more, so a
 * name taken in between is not overwritten.
 */
#include "infrastructure/modules/seed.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>
#include <vector>

#include "infrastructure/fs/atomic_file.hpp"
#include "infrastructure/fs/path_safety.hpp"
#include "infrastructure/fs/unique_fd.hpp"
#include "infrastructure/fs/utf8.hpp"

namespace orvane::infra::modules {

namespace stdfs = std::filesystem;

namespace {

constexpr std::array<const char*, 2> kModuleFolders{"bible_modules", "songbook_modules"};

struct ShippedFile {
    std::string name;
    stdfs::path path;
};

// A folder that is missing or cannot be opened gives an empty list; an error partway keeps the
// files gathered so far.
std::vector<ShippedFile> shipped_files(const stdfs::path& folder) {
    std::vector<ShippedFile> out;
    std::error_code ec;
    stdfs::directory_iterator it(folder, ec);
    if (ec) return out;
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code type_ec;
        // symlink_status: a link is no shipped file, whatever it points to.
        auto status = it->symlink_status(type_ec);
        if (type_ec || !stdfs::is_regular_file(status)) continue;
        auto name = it->path().filename().native();
        if (!fs::is_valid_utf8(name) || !fs::is_safe_file_name(name)) continue;
        out.push_back({std::move(name), it->path()});
    }
    // Directory order is unspecified; sorting makes the copy order the same on each run.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

// Copies content and permission bits through a temporary beside the target.
bool copy_into_place(const stdfs::path& source, const stdfs::path& target) {
    fs::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return false;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return false;
    // The mask keeps the permission bits and drops the file type: 0100644 becomes 0644.
    auto file = fs::AtomicFile::create(target, st.st_mode & 07777);
    if (!file) return false;
    std::array<char, 1 << 16> buffer;
    for (;;) {
        auto n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        if (file->write(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return false;
    }
    // The process mask must not narrow what the shipped file allows.
    if (::chmod(file->temp_path().c_str(), st.st_mode & 07777) != 0) return false;
    // A truthy value from either call means failure, and && keeps the commit from running after a
    // failed finish.
    return !file->finish() && !file->commit_if_absent();
}

}  // namespace

std::string SeedOutcome::log_line(const stdfs::path& data_dir) const {
    return "модули из поставки: добавлено " + std::to_string(added) + ", уже было " + std::to_string(existing) +
           " (папка данных " + data_dir.string() + ")";
}

SeedOutcome seed_modules(const std::optional<stdfs::path>& seed_dir, const stdfs::path& data_dir) {
    SeedOutcome outcome;
    if (!seed_dir) return outcome;
    for (const char* folder : kModuleFolders) {
        auto target_folder = data_dir / folder;
        for (const auto& file : shipped_files(*seed_dir / folder)) {
            auto target = target_folder / file.name;
            std::error_code ec;
            auto taken = stdfs::symlink_status(target, ec).type();  // a broken link is taken too
            // A lookup that fails for another reason, such as a denied directory, gives a type
            // other than not_found with ec set: the file is skipped but not counted.
            if (taken != stdfs::file_type::not_found) {
                if (!ec) ++outcome.existing;
                continue;
            }
            // Reached only with a file to copy, so an empty seed folder creates nothing; a
            // directory already there is no error.
            stdfs::create_directories(target_folder, ec);
            if (ec) continue;
            if (copy_into_place(file.path, target)) ++outcome.added;
        }
    }
    return outcome;
}

}  // namespace orvane::infra::modules
