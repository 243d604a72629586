/*
 * Packs the selected takes into a ZIP archive without building the archive in memory or on disk.
 * Each take's file is opened and read once for its checksum, its size and checksum go into a
 * computed layout, and the open descriptors move with that layout into the reader. The reader then
 * walks the layout part by part, copying prepared bytes or reading file data again through the
 * same descriptors. Entries, files and names are filled in step, so one index means the same take
 * in all of them.
 */
#include "infrastructure/recording/recordings_zip.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "infrastructure/fs/path_safety.hpp"
#include "infrastructure/fs/unique_fd.hpp"
#include "infrastructure/fs/utf8.hpp"
#include "infrastructure/recording/recording_files.hpp"

namespace orvane::infra::recording {

namespace {

using domain::recording::RecordingTrack;

// Buffer of the checksum pass over each file.
constexpr std::size_t kChecksumPiece = 1 << 20;

// What the checksum pass saw of a file; the send checks it again before an entry's last bytes.
struct Snapshot {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    // The change time is compared as well because a program can set the modification time back
    // after an edit, but not this one. A mere change of permissions therefore also counts as a
    // change.
    timespec ctime{};
    bool operator==(const Snapshot& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// Asks the open descriptor and not the path, so the answer describes the file being read even if
// the path now names another one. Directories, pipes and devices give none.
std::optional<Snapshot> snapshot(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Snapshot{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// Reads at an explicit offset, so no file position is shared between calls. May return fewer bytes
// than asked; 0 means the end of the file and a negative value an error other than an interrupted
// call.
ssize_t pread_some(int fd, char* out, std::size_t size, std::uint64_t at) {
    ssize_t n;
    do {
        n = ::pread(fd, out, size, static_cast<off_t>(at));
    } while (n < 0 && errno == EINTR);
    return n;
}

// The descriptor stays open from the checksum pass until the archive is destroyed, so an archive
// holds one open descriptor for each packed take.
struct PackedFile {
    fs::UniqueFd fd;
    Snapshot seen;
    std::uint32_t crc = 0;
};

// Opens the file and reads it once for its checksum; none when it cannot be read whole or
// changed while it was read.
std::optional<PackedFile> measure(const std::filesystem::path& path) {
    PackedFile file;
    // Without O_NONBLOCK, opening a named pipe would wait here for a writer; this way the open
    // returns and the snapshot below rejects it as no regular file.
    file.fd = fs::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.fd) return std::nullopt;
    auto before = snapshot(file.fd.get());
    if (!before) return std::nullopt;
    std::vector<char> piece(kChecksumPiece);
    std::uint64_t done = 0;
    const auto size = static_cast<std::uint64_t>(before->size);
    while (done < size) {
        // The minimum is taken in 64 bits before narrowing. A file of 2.5 MiB is read as 1 MiB, 1
        // MiB and 0.5 MiB when no read comes back short.
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - done));
        ssize_t n = pread_some(file.fd.get(), piece.data(), want, done);
        // Zero bytes before the measured size is reached means the file has shrunk; going on would
        // loop without progress.
        if (n <= 0) return std::nullopt;
        file.crc = archive::crc32_update(file.crc, piece.data(), static_cast<std::size_t>(n));
        done += static_cast<std::uint64_t>(n);
    }
    auto after = snapshot(file.fd.get());
    if (!after || !(*after == *before)) return std::nullopt;
    file.seen = *before;
    return file;
}

std::string utf8_or(const std::string& text, const char* fallback) {
    return !text.empty() && fs::is_valid_utf8(text) ? text : fallback;
}

// A name not used yet in this archive: the name itself, else "{stem}-{id}.{ext}", else that
// with "-2", "-3", ... added; each candidate a safe single path segment.
std::string unique_entry_name(const std::string& name, const std::string& id, std::set<std::string>& used) {
    // The comparison is exact, so names that differ only in case count as different.
    auto fresh = [&used](const std::string& n) { return fs::is_safe_file_name(n) && !used.count(n); };
    std::string chosen = name;
    if (!fresh(chosen)) {
        std::filesystem::path p(name);
        const auto stem = utf8_or(p.stem().native(), "recording");
        auto ext = p.extension().native();
        if (!ext.empty()) ext.erase(0, 1);
        ext = utf8_or(ext, "wav");
        // With "a.wav" taken and the id "7", the next name is "a-7.wav", and after that
        // "a-7-2.wav". An id that would make the name unsafe is left out, and the number alone
        // sets the names apart.
        std::string base = fs::is_safe_file_name(stem + "-" + id + "." + ext) ? stem + "-" + id : stem;
        chosen = base + "." + ext;
        for (unsigned n = 2; !fresh(chosen); ++n) chosen = base + "-" + std::to_string(n) + "." + ext;
    }
    used.insert(chosen);
    return chosen;
}

class DiskZip final : public RecordingsZip {
public:
    DiskZip(archive::ZipLayout layout, std::vector<PackedFile> files, std::vector<std::string> names)
        : layout_(std::move(layout)), files_(std::move(files)), names_(std::move(names)) {}

    std::uint64_t length() const override { return layout_.length; }
    const std::vector<std::string>& names() const override { return names_; }

    std::optional<std::size_t> read(char* out, std::size_t capacity) override {
        // A loop and not a single step, because parts can be empty: a file of zero bytes has no
        // data to send and is passed over.
        while (part_ < layout_.parts.size() && offset_ >= part_length(layout_.parts[part_])) {
            ++part_;
            offset_ = 0;
        }
        // The end of the archive looks the same as a failed read, so a caller tells them apart by
        // comparing the bytes received with length().
        if (part_ >= layout_.parts.size() || capacity == 0) return std::nullopt;
        const auto& part = layout_.parts[part_];
        const std::uint64_t left = part_length(part) - offset_;
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, left));
        if (!part.entry) {
            std::copy_n(part.bytes.data() + offset_, want, out);
            offset_ += want;
            return want;
        }
        const auto& file = files_[*part.entry];
        ssize_t n = pread_some(file.fd.get(), out, want, offset_);
        if (n <= 0) return std::nullopt;
        offset_ += static_cast<std::uint64_t>(n);
        // Before the entry's last bytes go out: the file must be as it was measured.
        if (offset_ == part_length(part)) {
            // The last piece is already in the caller's buffer, but returning none means it is not
            // counted. Earlier pieces may have gone out by then, so the archive ends short of its
            // announced length.
            auto now = snapshot(file.fd.get());
            if (!now || !(*now == file.seen)) return std::nullopt;
        }
        return static_cast<std::size_t>(n);
    }

private:
    // Uses the size measured during the checksum pass, not the present one, so the part boundaries
    // stay those the layout was computed with.
    std::uint64_t part_length(const archive::ZipPart& part) const {
        return part.entry ? static_cast<std::uint64_t>(files_[*part.entry].seen.size) : part.bytes.size();
    }

    archive::ZipLayout layout_;
    std::vector<PackedFile> files_;
    std::vector<std::string> names_;
    // The read position: a part and an offset within it. It only moves forward and has no lock, so
    // one reader at a time. Within a file part the offset is also the offset in the file.
    std::size_t part_ = 0;
    std::uint64_t offset_ = 0;
};

}  // namespace

ZipOutcome build_recordings_zip(const std::vector<RecordingTrack>& takes, const std::filesystem::path& directory,
                                const std::optional<std::string>& filter) {
    std::vector<archive::ZipEntry> entries;
    std::vector<PackedFile> files;
    std::vector<std::string> names;
    std::set<std::string> used;
    for (const auto& take : takes) {
        if (filter && take.service_date != *filter) continue;
        // The whole list is passed along with the take, not just the selection.
        auto path = resolve_recording_file(directory, take, takes);
        if (!path) continue;
        auto file = measure(*path);
        if (!file) continue;
        // A stored name that is no safe file name gives way to the found file's own name.
        std::string name = take.full_name;
        if (name.empty() || !fs::is_safe_file_name(name)) name = utf8_or(path->filename().native(), "recording.wav");
        // Takes skipped above never reach this point, so they use up no name.
        name = unique_entry_name(name, take.id, used);
        // The size and checksum are read here, before the file is moved away below, and the name
        // is copied before it is moved.
        entries.push_back({name, static_cast<std::uint64_t>(file->seen.size), file->crc});
        names.push_back(std::move(name));
        files.push_back(std::move(*file));
        // Checked after each take, so an oversized selection stops here instead of having its
        // remaining files read.
        if (entries.size() > archive::kMaxZipEntries) return {ZipOutcome::TooLarge{}};
    }
    if (entries.empty()) return {ZipOutcome::Empty{}};
    auto layout = archive::build_zip(entries);
    if (!layout) return {ZipOutcome::TooLarge{}};
    return {std::make_shared<DiskZip>(std::move(*layout), std::move(files), std::move(names))};
}

}  // namespace orvane::infra::recording
