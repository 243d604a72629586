/*
 * Writes files so that the target name switches from old to new content in one rename. The calls
 * run in order: create opens a temporary beside the target, write fills it, finish syncs and
 * closes it, and commit renames it. Until a rename succeeds the object owns the temporary, and its
 * destructor removes it, so callers can return early on any error. The committed flag means that
 * no temporary is left to remove, which also holds for a moved-from object.
 */
#include "infrastructure/fs/atomic_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "infrastructure/fs/unique_fd.hpp"
#include "infrastructure/shared/uuid_generator.hpp"

namespace orvane::infra::fs {

namespace {

// Must be called right after the failing call, before another one can overwrite errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

// An empty parent means the working directory.
std::filesystem::path folder_of(const std::filesystem::path& target) {
    auto parent = target.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// Tries a few random names; O_EXCL makes a clash with a concurrent writer impossible.
constexpr int kTempNameAttempts = 16;

}  // namespace

app::Expected<AtomicFile, std::error_code> AtomicFile::create(const std::filesystem::path& target, unsigned mode,
                                                              TempName naming) {
    std::error_code ec;
    if (naming == TempName::Fixed) {
        auto temp = fixed_temp_path(target);
        // A leftover is removed rather than truncated, so the new file has this write's mode;
        // O_EXCL then also refuses a link planted under the name.
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return app::fail(last_error());
        UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
        if (!fd) return app::fail(last_error());
        return AtomicFile(target, std::move(temp), std::move(fd));
    }
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        auto temp = target;
        // For "song.mp3" the short form gives a name like ".1a2b3c4d.tmp", 13 characters whatever
        // the target is called, and the other form "song.mp3.1a2b3c4d.tmp". Both stay in the
        // target's folder, because a rename cannot cross file systems.
        if (naming == TempName::Short) temp = folder_of(target) / ("." + random_uuid().substr(0, 8) + ".tmp");
        else temp += "." + random_uuid().substr(0, 8) + ".tmp";
        UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
        if (fd) return AtomicFile(target, std::move(temp), std::move(fd));
        ec = last_error();
        // Only a name clash is worth another try; after 16 clashes the caller gets the file-exists
        // error.
        if (ec != std::errc::file_exists) break;
    }
    return app::fail(ec);
}

// The source is marked committed, so its destructor does not unlink the temporary that now belongs
// to this object.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::move(other.fd_)),
      committed_(std::exchange(other.committed_, true)) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        // Drops this object's own temporary first; once temp_ is overwritten, nothing could remove
        // it.
        discard();
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
        fd_ = std::move(other.fd_);
        committed_ = std::exchange(other.committed_, true);
    }
    return *this;
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() noexcept {
    fd_.reset();
    if (!committed_) {
        ::unlink(temp_.c_str());
        // Makes a repeated discard do nothing, so it cannot unlink a file created later under the
        // same name.
        committed_ = true;
    }
}

std::error_code AtomicFile::write(std::string_view bytes) {
    if (!fd_) return std::make_error_code(std::errc::bad_file_descriptor);
    while (!bytes.empty()) {
        auto n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        // The kernel may take only part of the data: if 6 of 10 bytes are written, the loop goes
        // on with the last 4.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::error_code AtomicFile::finish() {
    if (!fd_) return std::make_error_code(std::errc::bad_file_descriptor);
    std::error_code ec;
    // The content is synced before the rename, or a power loss could leave the target name on
    // incomplete data. The file is closed even when the sync fails, and the first error is the one
    // returned.
    if (::fsync(fd_.get()) != 0) ec = last_error();
    // close can report a deferred write error (NFS); it counts like a failed write.
    if (fd_.close() != 0 && !ec) ec = last_error();
    return ec;
}

std::error_code AtomicFile::rename_into_place(bool replace, FolderSync folder) {
    // An open descriptor means finish has not run, so the content may not be on disk yet.
    if (fd_) return std::make_error_code(std::errc::operation_not_permitted);
    if (committed_) return std::make_error_code(std::errc::invalid_argument);
    // With RENAME_NOREPLACE the kernel checks and renames in one step, so a target created at the
    // last moment gives an error instead of being overwritten.
    int rc = replace ? ::rename(temp_.c_str(), target_.c_str())
                     : ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
    // committed_ stays false here, so the temporary is still removed with the object.
    if (rc != 0) return last_error();
    committed_ = true;
    // The new content is in place; a folder that cannot be synced (some file systems refuse)
    // only weakens durability across a power loss, so it does not undo the success.
    if (folder == FolderSync::After) (void)sync_directory(folder_of(target_));
    return {};
}

std::error_code AtomicFile::commit(FolderSync folder) { return rename_into_place(true, folder); }

std::error_code AtomicFile::commit_if_absent() { return rename_into_place(false, FolderSync::After); }

std::error_code replace_file(const std::filesystem::path& target, std::string_view bytes, unsigned mode,
                             TempName naming, FolderSync folder) {
    std::error_code ec;
    // A bare file name has no parent, and so no folder to create.
    if (auto parent = target.parent_path(); !parent.empty()) {
        std::filesystem::create_directories(parent, ec);
        if (ec) return ec;
    }
    auto file = AtomicFile::create(target, mode, naming);
    if (!file) return file.error();
    if ((ec = file->write(bytes))) return ec;
    if ((ec = file->finish())) return ec;
    return file->commit(folder);
}

std::filesystem::path fixed_temp_path(const std::filesystem::path& target) {
    auto temp = target;
    // Appended rather than put in place of the extension: "a.json" gives "a.json.tmp", so "a.json"
    // and "a.txt" do not share a temporary.
    temp += ".tmp";
    return temp;
}

bool is_unique_temp_of(std::string_view file_name, std::string_view name) {
    constexpr std::size_t kHexDigits = 8;
    constexpr std::string_view kSuffix = ".tmp";
    // The exact length is tested first, which also keeps the index below in range: for "live.json"
    // it must be 9 + 1 + 8 + 4 = 22.
    if (file_name.size() != name.size() + 1 + kHexDigits + kSuffix.size()) return false;
    if (!file_name.starts_with(name) || file_name[name.size()] != '.' || !file_name.ends_with(kSuffix)) return false;
    for (char c : file_name.substr(name.size() + 1, kHexDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void remove_short_temporaries(const std::filesystem::path& dir) {
    std::error_code ec;
    // Paths are collected first and removed afterwards, so the folder does not change while it is
    // being iterated.
    std::vector<std::filesystem::path> stale;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        // A short temporary is the unique temporary of an empty name.
        if (is_unique_temp_of(it->path().filename().string(), "")) stale.push_back(it->path());
    }
    for (const auto& path : stale) std::filesystem::remove(path, ec);
}

// A rename changes the folder, not the file, so the folder needs its own fsync for the new name to
// last through a power loss.
std::error_code sync_directory(const std::filesystem::path& dir) {
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return last_error();
    if (::fsync(fd.get()) != 0) return last_error();
    return {};
}

}  // namespace orvane::infra::fs
