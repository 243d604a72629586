/*
 * Walks the archive front to back with a single offset: read_zip takes local entries while their
 * signature matches, then directory headers, then requires exactly one 22-byte end record. All
 * numbers pass through zip_le, whose bounds-checked access throws on truncated input; read_zip
 * turns that into an empty result. Header fields are handed back as read, without comparing local
 * against central ones or checking CRCs, so a caller can assert on each value itself.
 */
#pragma once
// A strict reader of the stored ZIP archives the export writes, independent of the writer:
// every local header, central directory header and the end record, as they are in the bytes.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::test {

struct ZipHeaderFields {
    std::uint32_t signature = 0;
    std::uint16_t version_made = 0;  // central headers only
    std::uint16_t version_needed = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressed = 0;
    std::uint32_t uncompressed = 0;
    // Length in bytes of the extra field; its content is skipped, not kept. The same holds for
    // comment below.
    std::uint16_t extra = 0;
    std::uint16_t comment = 0;       // central only
    std::uint16_t disk_start = 0;    // central only
    std::uint16_t internal = 0;      // central only
    std::uint32_t external = 0;      // central only
    std::uint32_t local_offset = 0;  // central only
    std::string name;
};

struct ZipRead {
    std::vector<ZipHeaderFields> local;
    // Runs parallel to local: data[i] holds the stored bytes of local[i].
    std::vector<std::string> data;
    std::vector<ZipHeaderFields> central;
    std::uint32_t end_signature = 0;
    // The fields that start at 1 keep a default ZipRead distinct from one whose end record held
    // zeros there.
    std::uint16_t this_disk = 1, directory_disk = 1, entries_here = 0, entries_total = 0, end_comment = 1;
    std::uint32_t directory_size = 0, directory_offset = 0;
};

// Reads from the highest byte down, so 50 4B 03 04 gives 0x04034B50. The cast to unsigned char
// stops bytes of 0x80 and above from sign-extending over the bits already gathered. bytes must be
// at most 4 to fit the result.
inline std::uint32_t zip_le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
    return v;
}

// None when the bytes are not a stored archive laid out as local entries, directory, end record.
inline std::optional<ZipRead> read_zip(const std::string& b) {
    try {
        ZipRead z;
        std::size_t at = 0;
        while (zip_le(b, at, 4) == 0x04034B50) {
            ZipHeaderFields h;
            h.signature = zip_le(b, at, 4);
            h.version_needed = zip_le(b, at + 4, 2);
            h.flags = zip_le(b, at + 6, 2);
            h.method = zip_le(b, at + 8, 2);
            h.time = zip_le(b, at + 10, 2);
            h.date = zip_le(b, at + 12, 2);
            h.crc = zip_le(b, at + 14, 4);
            h.compressed = zip_le(b, at + 18, 4);
            h.uncompressed = zip_le(b, at + 22, 4);
            auto name_len = zip_le(b, at + 26, 2);
            h.extra = zip_le(b, at + 28, 2);
            h.name = b.substr(at + 30, name_len);
            at += 30 + name_len + h.extra;
            // substr shortens a range that runs past the end instead of throwing, so a cut-off
            // entry has to be caught here.
            if (at + h.compressed > b.size()) return std::nullopt;
            z.data.push_back(b.substr(at, h.compressed));
            at += h.compressed;
            z.local.push_back(h);
        }
        // With no entries this is 0, and a lone end record with zero offset and size is accepted.
        const std::size_t directory_start = at;
        while (zip_le(b, at, 4) == 0x02014B50) {
            ZipHeaderFields h;
            h.signature = zip_le(b, at, 4);
            h.version_made = zip_le(b, at + 4, 2);
            h.version_needed = zip_le(b, at + 6, 2);
            h.flags = zip_le(b, at + 8, 2);
            h.method = zip_le(b, at + 10, 2);
            h.time = zip_le(b, at + 12, 2);
            h.date = zip_le(b, at + 14, 2);
            h.crc = zip_le(b, at + 16, 4);
            h.compressed = zip_le(b, at + 20, 4);
            h.uncompressed = zip_le(b, at + 24, 4);
            auto name_len = zip_le(b, at + 28, 2);
            h.extra = zip_le(b, at + 30, 2);
            h.comment = zip_le(b, at + 32, 2);
            h.disk_start = zip_le(b, at + 34, 2);
            h.internal = zip_le(b, at + 36, 2);
            h.external = zip_le(b, at + 38, 4);
            h.local_offset = zip_le(b, at + 42, 4);
            h.name = b.substr(at + 46, name_len);
            at += 46 + name_len + h.extra + h.comment;
            z.central.push_back(h);
        }
        // Rules out trailing bytes as well as an archive comment after the record.
        if (b.size() != at + 22) return std::nullopt;
        z.end_signature = zip_le(b, at, 4);
        z.this_disk = zip_le(b, at + 4, 2);
        z.directory_disk = zip_le(b, at + 6, 2);
        z.entries_here = zip_le(b, at + 8, 2);
        z.entries_total = zip_le(b, at + 10, 2);
        z.directory_size = zip_le(b, at + 12, 4);
        z.directory_offset = zip_le(b, at + 16, 4);
        z.end_comment = zip_le(b, at + 20, 2);
        // One entry "a.txt" of 3 bytes without extras puts the directory at 30 + 5 + 3 = 38 with
        // size 46 + 5 = 51, in a file of 111 bytes.
        if (z.directory_offset != directory_start || z.directory_size != at - directory_start) return std::nullopt;
        return z;
    } catch (const std::out_of_range&) {
        // Reached when zip_le reads, or a name's substr starts, beyond the end; empty input lands
        // here on the first signature read.
        return std::nullopt;
    }
}

}  // namespace orvane::test
