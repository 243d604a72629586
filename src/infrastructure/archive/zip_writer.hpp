#pragma once
// Our writer of stored (uncompressed) ZIP archives. It lays an archive out from the names,
// sizes and checksums of its entries alone, so the entries' data can be sent from disk while
// the archive goes out: the layout is a list of parts, header bytes or one entry's data.
// Names are flagged UTF-8; times, dates and attributes are 0; there is no ZIP64, so an archive
// that does not fit the 16- and 32-bit fields is refused, never written with a value cut short.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::infra::archive {

// More entries do not fit the end record's 16-bit counts.
inline constexpr std::size_t kMaxZipEntries = 65535;
// Names are counted in 16 bits.
inline constexpr std::size_t kMaxZipNameBytes = 65535;
// Sizes and offsets are 32 bits.
inline constexpr std::uint64_t kZip32Limit = 1ULL << 32;

struct ZipEntry {
    std::string name;  // UTF-8
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
};

// One stretch of the archive: `bytes` as they are, or, when `entry` is set, that entry's data.
struct ZipPart {
    std::string bytes;
    std::optional<std::size_t> entry;
};

struct ZipLayout {
    std::vector<ZipPart> parts;  // local header, data, ... central directory and end record
    std::uint64_t length = 0;    // of the whole archive
};

// None when there are no entries or more than kMaxZipEntries, an entry of 4 GiB or more, a
// name over kMaxZipNameBytes, or an offset or directory size that passes 32 bits.
std::optional<ZipLayout> build_zip(const std::vector<ZipEntry>& entries);

// The archive of in-memory entries, byte for byte; none on the same limits.
std::optional<std::string> build_zip_bytes(const std::vector<std::pair<std::string, std::string>>& entries);

// The ZIP format's CRC-32, continued from `crc` (0 to start).
std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t size);
inline std::uint32_t crc32_of(std::string_view data) { return crc32_update(0, data.data(), data.size()); }

}  // namespace orvane::infra::archive
