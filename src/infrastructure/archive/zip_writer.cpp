/*
 * Lays out a stored ZIP archive in one pass: for each entry it builds the local header and, beside
 * it, the matching central directory record, while a running offset tracks where the next header
 * will land. The directory and end record close the list of parts. Sizes and checksums are taken
 * as given, so the data sent later must match them exactly. build_zip_bytes computes both from
 * memory and then joins the parts.
 */
#include "infrastructure/archive/zip_writer.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace orvane::infra::archive {

namespace {

// put32 writes the low byte first, so this comes out as 50 4B 03 04, the letters PK followed by 3
// and 4.
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint16_t kVersion = 20;        // 2.0: stored entries, nothing newer needed
constexpr std::uint16_t kUtf8Names = 0x0800;  // general purpose bit 11
constexpr std::uint16_t kStored = 0;
constexpr std::size_t kLocalHeaderBytes = 30;
constexpr std::size_t kCentralHeaderBytes = 46;

// ZIP fields are little-endian: 0x0800 is written as 00 08. Higher bits are dropped silently,
// which is why build_zip checks its ranges before writing.
void put16(std::string& out, std::uint64_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint64_t v) {
    put16(out, v & 0xFFFF);
    put16(out, (v >> 16) & 0xFFFF);
}

}  // namespace

// With size 0 the loop is skipped and crc comes back unchanged, so an empty chunk may have a null
// pointer; zlib's own crc32 would answer a null pointer with its starting value and lose the
// running sum.
std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* p = static_cast<const Bytef*>(data);
    uLong value = crc;
    // zlib counts in uInt; feed large buffers in slices.
    while (size > 0) {
        auto n = static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
        value = ::crc32(value, p, n);
        p += n;
        size -= n;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<ZipLayout> build_zip(const std::vector<ZipEntry>& entries) {
    if (entries.empty() || entries.size() > kMaxZipEntries) return std::nullopt;
    ZipLayout layout;
    std::string directory;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (e.size >= kZip32Limit || e.name.size() > kMaxZipNameBytes) return std::nullopt;
        // This offset goes into the directory record as 32 bits. With three entries of 3 GiB, the
        // third would start near 6 GiB and is refused here; with two, the check on the directory
        // offset after the loop refuses.
        if (offset >= kZip32Limit) return std::nullopt;
        std::string local;
        put32(local, kLocalSignature);
        put16(local, kVersion);
        put16(local, kUtf8Names);
        put16(local, kStored);
        put16(local, 0);  // time
        put16(local, 0);  // date
        put32(local, e.crc32);
        put32(local, e.size);
        put32(local, e.size);
        put16(local, e.name.size());
        put16(local, 0);  // extra field
        local += e.name;

        put32(directory, kCentralSignature);
        put16(directory, kVersion);  // made by
        put16(directory, kVersion);  // needed
        put16(directory, kUtf8Names);
        put16(directory, kStored);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, e.crc32);
        put32(directory, e.size);
        put32(directory, e.size);
        put16(directory, e.name.size());
        put16(directory, 0);  // extra field
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk number start
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory += e.name;

        // The fixed fields take 30 bytes, so a 5-byte name with 10 bytes of data moves the offset
        // by 45. The header's size must be read before it is moved into its part.
        offset += local.size() + e.size;
        layout.parts.push_back({std::move(local), std::nullopt});
        // An empty entry gets a header but no data part, so a sender is not handed a part with
        // nothing in it.
        if (e.size > 0) layout.parts.push_back({{}, i});
    }
    const std::uint64_t directory_offset = offset;
    const std::uint64_t directory_size = directory.size();
    if (directory_offset >= kZip32Limit || directory_size >= kZip32Limit) return std::nullopt;
    // The end record is appended to the directory's own string, so directory_size had to be taken
    // earlier.
    std::string end = std::move(directory);
    put32(end, kEndSignature);
    put16(end, 0);  // this disk
    put16(end, 0);  // disk of the directory
    put16(end, entries.size());
    put16(end, entries.size());
    put32(end, directory_size);
    put32(end, directory_offset);
    put16(end, 0);  // comment
    // The last part holds the directory and the 22-byte end record. For the single entry above
    // that is 45 + 51 + 22 = 118 bytes.
    layout.length = offset + end.size();
    layout.parts.push_back({std::move(end), std::nullopt});
    return layout;
}

std::optional<std::string> build_zip_bytes(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<ZipEntry> specs;
    specs.reserve(entries.size());
    // The specs keep the order of the input, so a part's entry index is valid for both lists.
    for (const auto& [name, data] : entries) specs.push_back({name, data.size(), crc32_of(data)});
    auto layout = build_zip(specs);
    if (!layout) return std::nullopt;
    std::string out;
    out.reserve(static_cast<std::size_t>(layout->length));
    for (const auto& part : layout->parts) out += part.entry ? entries[*part.entry].second : part.bytes;
    return out;
}

}  // namespace orvane::infra::archive
