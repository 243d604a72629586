#pragma once
// Files put in place whole: readers of the target see the old content or the new, never a mix,
// and a failure at any step leaves the old file as it was.
#include <filesystem>
#include <string_view>
#include <system_error>

#include "application/shared/expected.hpp"
#include "infrastructure/fs/unique_fd.hpp"

namespace orvane::infra::fs {

// Permission bits of new files, before the process umask reduces them.
inline constexpr unsigned kSharedFileMode = 0666;
// Files that hold secrets (session tokens) are readable by the owner only.
inline constexpr unsigned kPrivateFileMode = 0600;

// How the temporary file beside a target is named.
enum class TempName {
    // "<name>.<8 hex digits>.tmp", new for each write: writers of one target may overlap.
    Unique,
    // "<name>.tmp", the same for every write of the target: a write replaces what a killed
    // writer left behind instead of adding to it. Writes of the target must not overlap.
    Fixed,
    // ".<8 hex digits>.tmp", new for each write and hidden, its length independent of the
    // target's: for targets whose names leave no room for a suffix.
    Short,
};

// Whether a commit also syncs the target's folder, so that the rename itself survives a power
// loss. Without it a power loss may leave the old file in place of the new, never a broken one.
enum class FolderSync { After, Skip };

// A temporary file in the target's folder. Until `commit` succeeds the target is untouched; the
// temporary is removed when the object goes away uncommitted.
class AtomicFile {
public:
    static app::Expected<AtomicFile, std::error_code> create(const std::filesystem::path& target,
                                                              unsigned mode = kSharedFileMode,
                                                              TempName naming = TempName::Unique);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    const std::filesystem::path& temp_path() const { return temp_; }
    const std::filesystem::path& target() const { return target_; }

    std::error_code write(std::string_view bytes);
    // Flushes data and metadata to the disk and closes the file; commit needs it first.
    std::error_code finish();
    // Renames the temporary over the target, then syncs the folder so the rename survives a crash.
    std::error_code commit(FolderSync folder = FolderSync::After);
    // As commit, but fails with EEXIST instead of replacing an existing target.
    std::error_code commit_if_absent();

private:
    AtomicFile(std::filesystem::path target, std::filesystem::path temp, UniqueFd fd)
        : target_(std::move(target)), temp_(std::move(temp)), fd_(std::move(fd)) {}
    std::error_code rename_into_place(bool replace, FolderSync folder);
    void discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temp_;
    UniqueFd fd_;
    bool committed_ = false;  // true once the temporary is renamed, or owned by no one
};

// Creates the target's folder when missing, then writes the bytes through an AtomicFile.
std::error_code replace_file(const std::filesystem::path& target, std::string_view bytes,
                             unsigned mode = kSharedFileMode, TempName naming = TempName::Unique,
                             FolderSync folder = FolderSync::After);

// The fixed temporary of a target: "settings.json" gives "settings.json.tmp".
std::filesystem::path fixed_temp_path(const std::filesystem::path& target);
// Whether a file name is "<name>.<8 hex digits>.tmp", the unique temporary of a target `name`.
bool is_unique_temp_of(std::string_view file_name, std::string_view name);
// Removes the short temporaries (".<8 hex digits>.tmp") that writers killed mid-write left in
// `dir`. Only for start-up, before anything writes there.
void remove_short_temporaries(const std::filesystem::path& dir);

// Syncs a folder's entries (renames, creations) to the disk.
std::error_code sync_directory(const std::filesystem::path& dir);

}  // namespace orvane::infra::fs
