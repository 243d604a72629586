/*
 * Answers title searches from memory and remembers the result of reading a file for as long as the
 * file stays in one state. An index holds the songs' texts end to end in one string and maps a
 * match back to its song through sorted start offsets. The cache expects its count to be read
 * first, then the stamp taken with it, then the file read, and the result stored under that same
 * stamp. A change reported in between raises the count, and the late result is dropped. One mutex
 * guards both maps.
 */
#include "infrastructure/songbook/title_index.hpp"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>

namespace orvane::infra::songbook {

namespace {

constexpr char kEnd = '\n';

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
}

}  // namespace

std::optional<FileStamp> stamp_file(const std::filesystem::path& path, std::uint64_t changes) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return std::nullopt;
    FileStamp stamp;
    stamp.device = file.st_dev;
    stamp.inode = file.st_ino;
    stamp.size = file.st_size;
    stamp.modified_ns = nanoseconds(file.st_mtim);
    stamp.changes = changes;
    // Another process writing a WAL-mode file changes only its "-wal" until a checkpoint.
    auto wal = path.string() + "-wal";
    struct stat log {};
    // Without a "-wal" the size stays -1, so a missing log and an empty one (0) give different
    // stamps.
    if (::stat(wal.c_str(), &log) == 0) {
        stamp.wal_size = log.st_size;
        stamp.wal_modified_ns = nanoseconds(log.st_mtim);
    }
    return stamp;
}

bool TitleIndex::add(std::int64_t row_id, std::string_view normalized_number, std::string_view normalized_title) {
    constexpr std::size_t kMostText = std::numeric_limits<std::uint32_t>::max();
    // The 2 stands for the two line feeds. The check comes before the first append, so a refusal
    // leaves text, offsets and ids in step.
    if (text_.size() + normalized_number.size() + normalized_title.size() + 2 > kMostText) return false;
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
    ids_.push_back(row_id);
    text_.append(normalized_number);
    text_ += kEnd;
    text_.append(normalized_title);
    text_ += kEnd;
    return true;
}

std::vector<std::int64_t> TitleIndex::find(std::string_view query, std::size_t limit) const {
    std::vector<std::int64_t> found;
    if (query.find(kEnd) != std::string_view::npos) return found;  // no normalised text holds it
    // An empty query matches every song, so the first `limit` ids are taken without searching.
    if (query.empty()) {
        found.assign(ids_.begin(), ids_.begin() + static_cast<std::ptrdiff_t>(std::min(limit, ids_.size())));
        return found;
    }
    const char* base = text_.data();
    std::size_t from = 0;
    while (found.size() < limit && from < text_.size()) {
        auto* hit = static_cast<const char*>(::memmem(base + from, text_.size() - from, query.data(), query.size()));
        if (!hit) break;
        // With the texts "12\nabide\n" and "7\nbe still\n" the starts are 0 and 9. The query "i"
        // hits at 5, the first start above it is 9, so the song before that one, the first, is
        // taken. The search resumes at 9 and hits at 16, in the second song. A hit exactly on a
        // start belongs to the song that begins there, hence upper_bound.
        auto at = static_cast<std::uint32_t>(hit - base);
        // The song whose text holds the match; the search goes on with the next song.
        auto next = std::upper_bound(starts_.begin(), starts_.end(), at);
        found.push_back(ids_[static_cast<std::size_t>(next - starts_.begin()) - 1]);
        // Skipping the rest of the song keeps one that matches twice from being listed twice.
        from = next == starts_.end() ? text_.size() : *next;
    }
    return found;
}

std::uint64_t TitleIndexCache::changes(const std::filesystem::path& file) const {
    std::lock_guard lock(mu_);
    auto it = changes_.find(file.string());
    return it == changes_.end() ? 0 : it->second;
}

void TitleIndexCache::changed(const std::filesystem::path& file) {
    std::lock_guard lock(mu_);
    // The count only grows and outlives the entry. Erasing the entry alone would let a reader that
    // began before the change store its old result afterwards.
    ++changes_[file.string()];
    entries_.erase(file.string());
}

TitleIndexCache::Entry* TitleIndexCache::entry_for(const std::filesystem::path& file, const FileStamp& stamp) {
    auto count = changes_.find(file.string());
    // A stamp taken at count 4 is refused once changed() has made the count 5.
    if (stamp.changes != (count == changes_.end() ? 0 : count->second)) return nullptr;
    auto& entry = entries_[file.string()];
    // Index and record are dropped together, so an entry never mixes two states of the file.
    if (!(entry.stamp == stamp)) entry = Entry{stamp, nullptr, std::nullopt};
    return &entry;
}

std::shared_ptr<const TitleIndex> TitleIndexCache::find(const std::filesystem::path& file,
                                                        const FileStamp& stamp) const {
    std::lock_guard lock(mu_);
    auto it = entries_.find(file.string());
    if (it == entries_.end() || !(it->second.stamp == stamp)) return nullptr;
    // Can still be null on a matching stamp, when only the listing record has been stored.
    return it->second.index;
}

void TitleIndexCache::store(const std::filesystem::path& file, const FileStamp& stamp,
                            std::shared_ptr<const TitleIndex> index) {
    std::lock_guard lock(mu_);
    if (auto* entry = entry_for(file, stamp)) entry->index = std::move(index);
}

std::optional<domain::songbook::Collection> TitleIndexCache::find_record(const std::filesystem::path& file,
                                                                         const FileStamp& stamp) const {
    std::lock_guard lock(mu_);
    auto it = entries_.find(file.string());
    if (it == entries_.end() || !(it->second.stamp == stamp)) return std::nullopt;
    return it->second.record;
}

void TitleIndexCache::store_record(const std::filesystem::path& file, const FileStamp& stamp,
                                   domain::songbook::Collection record) {
    std::lock_guard lock(mu_);
    if (auto* entry = entry_for(file, stamp)) entry->record = std::move(record);
}

void TitleIndexCache::keep_only(const std::set<std::string>& files) {
    std::lock_guard lock(mu_);
    // Names must be spelled as path.string() gave them when stored. The change counts stay, so
    // stamps from before a removal remain out of date.
    std::erase_if(entries_, [&](const auto& entry) { return files.count(entry.first) == 0; });
}

}  // namespace orvane::infra::songbook
