/*
 * Hands out one mutex per path from a map that `mu_` protects. Each entry counts its holder and
 * waiters together, and the last one to leave erases it.
 */
#include "infrastructure/fs/path_locks.hpp"

#include <utility>

namespace orvane::infra::fs {

PathLocks::Held::Held(Held&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), key_(std::move(other.key_)), entry_(std::exchange(other.entry_, nullptr)) {}

PathLocks::Held& PathLocks::Held::operator=(Held&& other) noexcept {
    if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
        key_ = std::move(other.key_);
        entry_ = std::exchange(other.entry_, nullptr);
    }
    return *this;
}

PathLocks::Held::~Held() { release(); }

void PathLocks::Held::release() noexcept {
    if (!entry_) return;
    // The entry cannot vanish here: this holder is still counted until `users` drops under the
    // map's lock.
    entry_->mu.unlock();
    std::lock_guard guard(owner_->mu_);
    if (--entry_->users == 0) owner_->entries_.erase(key_);
    entry_ = nullptr;
    owner_ = nullptr;
}

PathLocks::Held PathLocks::lock(const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    // "/a/./b" and "/a/b" give one key; links are not resolved, so two names of one file lock
    // separately.
    std::string key = (ec ? path : absolute).lexically_normal().string();
    Entry* entry = nullptr;
    {
        std::lock_guard guard(mu_);
        auto& slot = entries_[key];
        if (!slot) slot = std::make_unique<Entry>();
        entry = slot.get();
        // Counted before waiting, so a holder that releases meanwhile does not erase the entry.
        ++entry->users;
    }
    // Taken outside `mu_`, so waiting for one path does not hold up the others.
    entry->mu.lock();
    return Held(this, std::move(key), entry);
}

}  // namespace orvane::infra::fs
