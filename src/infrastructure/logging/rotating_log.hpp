#pragma once
// The log file writer. Appends each record with one write(2), moves the file aside before a
// record would bring it to the size limit, and keeps the moved-aside files within a count and a
// byte budget. Safe to call from any thread: a rotation and the write after it happen under one
// lock, so a record never lands half in one file and half in the next.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

#include "application/shared/expected.hpp"

namespace orvane::infra::logging {

// Seams for tests: the clock that names rotated files and the rename that moves them.
// Empty members mean the system clock and rename(2).
struct RotatingLogHooks {
    std::function<std::chrono::system_clock::time_point()> now;
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>
        rename;
};

class RotatingLog {
public:
    // The limits the server runs with: 5 MiB per file, 5 rotated files, 30 MiB in all.
    static constexpr std::uint64_t kMaxBytes = 5'242'880;
    static constexpr unsigned kMaxFiles = 5;
    static constexpr std::uint64_t kMaxTotal = 31'457'280;
    // When a file could not be moved aside, it keeps growing and the next try waits this long.
    static constexpr std::uint64_t kRetryBytes = 262'144;

    // Creates the folder, opens the file for appending and rotates it at once when it is already
    // at the limit. nullptr when the folder cannot be created or the file cannot be opened.
    static std::unique_ptr<RotatingLog> with_limits(std::filesystem::path path, std::uint64_t max_bytes,
                                                    unsigned max_files, std::uint64_t max_total,
                                                    RotatingLogHooks hooks = {});

    // One write call with the bytes, rotating first when they would bring the file to the limit.
    // Returns the number of bytes written (possibly fewer than given) or the I/O error.
    app::Expected<std::size_t, std::error_code> write_bytes(std::string_view bytes);

    const std::filesystem::path& path() const { return path_; }

    RotatingLog(const RotatingLog&) = delete;
    RotatingLog& operator=(const RotatingLog&) = delete;

private:
    // Only with_limits constructs, so every instance has an open file and checked limits.
    struct Key {};

public:
    RotatingLog(Key, std::filesystem::path path, std::uint64_t max_bytes, unsigned max_files,
                std::uint64_t max_total, RotatingLogHooks hooks);

private:
    class File {
    public:
        File() = default;
        explicit File(int fd) : fd_(fd) {}
        File(File&& other) noexcept : fd_(other.release()) {}
        File& operator=(File&& other) noexcept;
        ~File();
        int fd() const { return fd_; }
        explicit operator bool() const { return fd_ >= 0; }
        int release() { int fd = fd_; fd_ = -1; return fd; }

    private:
        int fd_ = -1;
    };

    struct State {
        std::uint64_t written = 0;
        std::uint64_t rotate_at = 0;
        File file;
    };

    // Both run with mutex_ held.
    void rotate();
    void prune();
    // Opens the active file and sets written from its length; false when it cannot be opened.
    bool reopen(std::error_code& error);

    std::filesystem::path path_;
    std::uint64_t max_bytes_;
    unsigned max_files_;
    std::uint64_t max_total_;
    RotatingLogHooks hooks_;
    std::mutex mutex_;
    State state_;
};

}  // namespace orvane::infra::logging
