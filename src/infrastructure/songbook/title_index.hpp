#pragma once
// The normalised number and title of every readable song of a collection file, in the songs'
// order, kept between title searches: typing a title searches every collection on every key
// press, and reading, sorting and normalising all their titles each time costs far more than
// the match itself.
// An index belongs to one state of one file. It is looked up by the file's stamp (identity,
// size and modification time of the file and of its "-wal", and the count of this process's
// own changes to it), so a file written, replaced or removed is indexed anew.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "domain/songbook/collection.hpp"

namespace orvane::infra::songbook {

// What tells one state of a collection file from another.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t wal_size = -1;  // -1: no "-wal" beside the file
    std::int64_t wal_modified_ns = 0;
    std::uint64_t changes = 0;  // this process's committed changes to the file

    bool operator==(const FileStamp&) const = default;
};

// Nothing when the file cannot be examined.
std::optional<FileStamp> stamp_file(const std::filesystem::path& path, std::uint64_t changes);

class TitleIndex {
public:
    // Songs are added in the order a title search takes them. False, and nothing added, when
    // the texts would outgrow the index's 32-bit offsets.
    bool add(std::int64_t row_id, std::string_view normalized_number, std::string_view normalized_title);
    // The row ids of the first `limit` songs whose normalised number or title contains the
    // (normalised) query, in the order they were added.
    std::vector<std::int64_t> find(std::string_view query, std::size_t limit) const;
    std::size_t size() const { return ids_.size(); }

private:
    // Each song's number and title, each followed by a line feed, which no normalised query
    // holds, so a match never runs from one into the other.
    std::string text_;
    std::vector<std::uint32_t> starts_;  // where each song's number begins in text_
    std::vector<std::int64_t> ids_;
};

// Per collection file: its title index and its listing record, for one stamp, and the count of
// changes this process made to the file. Safe on many threads at once; a lookup hands out a
// shared index that stays valid however the cache changes afterwards. Something stored for a
// stamp whose change count is no longer the file's is refused.
class TitleIndexCache {
public:
    std::uint64_t changes(const std::filesystem::path& file) const;
    // Called after a change to the file is committed, or after it was replaced or removed.
    void changed(const std::filesystem::path& file);

    std::shared_ptr<const TitleIndex> find(const std::filesystem::path& file, const FileStamp& stamp) const;
    void store(const std::filesystem::path& file, const FileStamp& stamp, std::shared_ptr<const TitleIndex> index);
    // The collection listing reads every file on every search, so its records are kept too.
    std::optional<domain::songbook::Collection> find_record(const std::filesystem::path& file,
                                                            const FileStamp& stamp) const;
    void store_record(const std::filesystem::path& file, const FileStamp& stamp, domain::songbook::Collection record);
    // Drops what is kept for files not in the list, such as files removed from outside.
    void keep_only(const std::set<std::string>& files);

private:
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const TitleIndex> index;
        std::optional<domain::songbook::Collection> record;
    };
    // The entry of the file for this stamp, emptied when it was for another; none when the
    // stamp's change count is out of date. Called under the lock.
    Entry* entry_for(const std::filesystem::path& file, const FileStamp& stamp);

    mutable std::mutex mu_;
    std::map<std::string, Entry> entries_;
    std::map<std::string, std::uint64_t> changes_;
};

}  // namespace orvane::infra::songbook
