/*
 * Appends bytes to an active log file and keeps a running count of its length, which decides when
 * the file is renamed to a time-stamped name beside it. A write rotates first if needed, then
 * reopens the file if no descriptor is held, then writes once. A rotation closes, renames and
 * reopens, and when the rename worked it deletes the oldest moved files to fit the budgets.
 */
#include "infrastructure/logging/rotating_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orvane::infra::logging {
namespace fs = std::filesystem;

namespace {

constexpr int kLastSuffix = 99;

std::error_code last_error() { return {errno, std::system_category()}; }

int open_for_append(const fs::path& path) {
    // O_APPEND puts each write at the current end of the file, and O_CLOEXEC keeps the descriptor
    // out of programs started with exec.
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

std::uint64_t length_of(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

bool exists_at(const fs::path& path) {
    struct stat st {};
    // lstat also finds a dangling link, where stat would report the name as free and the rename
    // would then replace the link.
    return ::lstat(path.c_str(), &st) == 0;
}

// "YYYY-MM-DD_HHMM" in UTC; a clock before 1970 counts as the epoch itself.
std::string utc_minute_stamp(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    auto secs = duration_cast<seconds>(now.time_since_epoch());
    if (secs.count() < 0) secs = seconds{0};
    sys_seconds t{secs};
    auto day = floor<days>(t);
    year_month_day ymd{day};
    hh_mm_ss hms{t - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u_%02d%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()));
    return text;
}

// The first free name among "<base>", "<base>-2" .. "<base>-99"; none when all are taken.
std::optional<fs::path> free_rotated_path(const fs::path& base) {
    if (!exists_at(base)) return base;
    for (int n = 2; n <= kLastSuffix; ++n) {
        fs::path candidate = base;
        candidate += "-" + std::to_string(n);
        if (!exists_at(candidate)) return candidate;
    }
    return std::nullopt;
}

struct RotatedFile {
    fs::path path;
    std::uint64_t size;
    timespec mtime;
};

bool older(const RotatedFile& a, const RotatedFile& b) {
    // Oldest modification time first; the path settles equal times, so the deletion order does not
    // depend on how the folder is listed.
    return std::tie(a.mtime.tv_sec, a.mtime.tv_nsec, a.path) <
           std::tie(b.mtime.tv_sec, b.mtime.tv_nsec, b.path);
}

}  // namespace

RotatingLog::File& RotatingLog::File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before the other is taken over, which is why
        // assigning File{} closes the active file in rotate.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

RotatingLog::File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

RotatingLog::RotatingLog(Key, fs::path path, std::uint64_t max_bytes, unsigned max_files,
                         std::uint64_t max_total, RotatingLogHooks hooks)
    : path_(std::move(path)),
      max_bytes_(max_bytes),
      max_files_(max_files),
      max_total_(max_total),
      hooks_(std::move(hooks)) {
    if (!hooks_.now) hooks_.now = [] { return std::chrono::system_clock::now(); };
    if (!hooks_.rename) {
        hooks_.rename = [](const fs::path& from, const fs::path& to) {
            return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code{} : last_error();
        };
    }
}

std::unique_ptr<RotatingLog> RotatingLog::with_limits(fs::path path, std::uint64_t max_bytes,
                                                      unsigned max_files, std::uint64_t max_total,
                                                      RotatingLogHooks hooks) {
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) return nullptr;
    }
    File file{open_for_append(path)};
    if (!file) return nullptr;

    auto log = std::make_unique<RotatingLog>(Key{}, std::move(path), max_bytes, max_files, max_total,
                                             std::move(hooks));
    // rotate expects the mutex to be held, even here where no other thread can know the object
    // yet.
    std::lock_guard lock(log->mutex_);
    log->state_.written = length_of(file.fd());
    log->state_.rotate_at = max_bytes;
    log->state_.file = std::move(file);
    // A file left at the limit by an earlier run is moved aside before this run writes to it.
    if (log->state_.written >= max_bytes) log->rotate();
    return log;
}

bool RotatingLog::reopen(std::error_code& error) {
    File file{open_for_append(path_)};
    if (!file) {
        error = last_error();
        return false;
    }
    // After a successful move this is normally a new file of length 0; after a failed one it is
    // the same file with its old length.
    state_.written = length_of(file.fd());
    state_.file = std::move(file);
    return true;
}

app::Expected<std::size_t, std::error_code> RotatingLog::write_bytes(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    // With rotate_at at 100 and 90 bytes written, a record of 10 bytes rotates first and one of 9
    // does not. A record longer than the limit is still passed on undivided after the rotation.
    if (state_.written + bytes.size() >= state_.rotate_at) rotate();
    // A rotation whose reopen failed leaves no descriptor, so each later write tries to open the
    // file again before giving up.
    if (!state_.file) {
        std::error_code error;
        if (!reopen(error)) return app::fail(error);
    }
    auto n = ::write(state_.file.fd(), bytes.data(), bytes.size());
    if (n < 0) return app::fail(last_error());
    // Only the bytes write accepted are counted; after a short write the caller has to send the
    // rest.
    state_.written += static_cast<std::uint64_t>(n);
    return static_cast<std::size_t>(n);
}

void RotatingLog::rotate() {
    // An open descriptor follows its file through a rename. Dropping it first means that a failed
    // reopen cannot leave records going into the moved file.
    state_.file = File{};

    fs::path base = path_;
    base += "." + utc_minute_stamp(hooks_.now());
    auto target = free_rotated_path(base);
    // An empty error code converts to false, so the negation means success. When no name is free
    // the rename is not tried at all.
    bool moved = target && !hooks_.rename(path_, *target);

    std::error_code ignored;
    // The count has no file to describe now; write_bytes sets it from the real length once its own
    // reopen succeeds.
    if (!reopen(ignored)) state_.written = 0;

    if (!moved) {
        // A file stuck at 5'242'880 bytes is tried again near 5'505'024, rather than at every
        // record in between.
        state_.rotate_at = state_.written + kRetryBytes;
        return;
    }
    prune();
    state_.rotate_at = max_bytes_;
}

void RotatingLog::prune() {
    fs::path folder = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
    // For "server.log" this is "server.log.", which the active file's own name does not start
    // with, so that file is not a candidate for deletion. Any regular file in the folder with this
    // prefix is one, whatever follows the dot.
    std::string prefix = path_.filename().string() + ".";

    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    std::vector<RotatedFile> rotated;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& entry = it->path();
        if (!entry.filename().string().starts_with(prefix)) continue;
        struct stat st {};
        // lstat: links to files are not rotated files of ours and are never deleted.
        if (::lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        rotated.push_back({entry, static_cast<std::uint64_t>(st.st_size), st.st_mtim});
    }
    std::sort(rotated.begin(), rotated.end(), older);

    std::uint64_t active = 0;
    if (struct stat st {}; ::stat(path_.c_str(), &st) == 0) active = static_cast<std::uint64_t>(st.st_size);
    std::size_t count = rotated.size();
    // The active file is charged at its full limit even when nearly empty, which leaves room for
    // it to grow. With the server's limits, five rotated files of 5 MiB and this 5 MiB come to
    // exactly the 30 MiB allowed.
    std::uint64_t total = std::max(max_bytes_, active);
    for (const auto& file : rotated) total += file.size;

    for (const auto& file : rotated) {
        if (count <= max_files_ && total <= max_total_) break;
        // A file that cannot be deleted stays in both sums, so a younger one may go in its place.
        if (::unlink(file.path.c_str()) != 0) continue;
        --count;
        total = total > file.size ? total - file.size : 0;
    }
}

}  // namespace orvane::infra::logging
