#pragma once
// One lock per file path within the process. Whatever changes a file (a write into it, putting a
// new file in its place, removing it) holds the path's lock, so a change never lands in a file
// that another change is replacing or removing. Entries exist only while someone holds or waits.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace orvane::infra::fs {

class PathLocks {
    struct Entry {
        std::mutex mu;
        int users = 0;
    };

public:
    class Held {
    public:
        Held() = default;
        Held(Held&& other) noexcept;
        Held& operator=(Held&& other) noexcept;
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held();

    private:
        friend class PathLocks;
        Held(PathLocks* owner, std::string key, Entry* entry) : owner_(owner), key_(std::move(key)), entry_(entry) {}
        void release() noexcept;
        PathLocks* owner_ = nullptr;
        std::string key_;
        Entry* entry_ = nullptr;
    };

    // Waits until no one else holds the path (compared as written, made absolute).
    Held lock(const std::filesystem::path& path);

private:
    std::mutex mu_;
    std::map<std::string, std::unique_ptr<Entry>> entries_;
};

}  // namespace orvane::infra::fs
