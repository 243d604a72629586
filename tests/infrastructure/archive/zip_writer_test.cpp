// The stored ZIP writer: the bytes of each header as laid out, and the limits it refuses.
#include "infrastructure/archive/zip_writer.hpp"

#include <gtest/gtest.h>

namespace orvane::infra::archive {
namespace {

// Reads a little-endian number by starting at its highest byte and shifting down: 50 4B 03 04
// gives 0x04034B50. The cast to unsigned char keeps a byte such as 0x86 from being sign-extended
// over the higher bits, and at() throws if a field lies past the end.
std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
    return v;
}

TEST(ZipWriter, LaysOutHeadersDataDirectoryAndEndRecord) {
    // The second name has 7 characters but 10 bytes in UTF-8, so a length counted in characters
    // would fail. Its data is empty, which tests an entry with no bytes between headers.
    const std::string a = "hello", name_b = "Хор.wav";
    auto zip = build_zip_bytes({{"a.wav", a}, {name_b, ""}});
    ASSERT_TRUE(zip);
    const auto& b = *zip;
    // Local header of "a.wav" at 0, its data at 35; that of the empty entry at 40.
    const std::size_t second = 30 + 5 + a.size();
    // With a 10-byte name this is 40 + 30 + 10 = 80, the place where the central directory must
    // begin.
    const std::size_t directory = second + 30 + name_b.size();
    struct Field {
        std::size_t at;
        int size;
        std::uint32_t value;
        const char* what;
    };
    // Offsets are absolute. A central record takes 46 bytes plus its name, so the second record's
    // offset field is at 80 + 46 + 5 + 42 = 173 and must hold 40.
    const Field fields[] = {
        {0, 4, 0x04034B50, "local signature"}, {4, 2, 20, "version needed"}, {6, 2, 0x0800, "flags"},
        {8, 2, 0, "stored"}, {10, 2, 0, "time"}, {12, 2, 0, "date"}, {14, 4, 0x3610A686, "CRC-32 of hello"},
        {18, 4, 5, "compressed"}, {22, 4, 5, "uncompressed"}, {26, 2, 5, "name length"}, {28, 2, 0, "extra"},
        {second + 14, 4, 0, "CRC-32 of nothing"}, {second + 18, 4, 0, "empty size"},
        {second + 26, 2, static_cast<std::uint32_t>(name_b.size()), "byte length of a UTF-8 name"},
        {directory, 4, 0x02014B50, "central signature"}, {directory + 4, 2, 20, "made by"},
        {directory + 6, 2, 20, "needed"}, {directory + 8, 2, 0x0800, "central flags"},
        {directory + 16, 4, 0x3610A686, "central CRC"}, {directory + 28, 2, 5, "central name length"},
        {directory + 32, 2, 0, "comment"}, {directory + 34, 2, 0, "disk start"}, {directory + 36, 2, 0, "internal"},
        {directory + 38, 4, 0, "external"}, {directory + 42, 4, 0, "first offset"},
        {directory + 46 + 5 + 42, 4, static_cast<std::uint32_t>(second), "second offset"},
    };
    for (const auto& f : fields) EXPECT_EQ(le(b, f.at, f.size), f.value) << f.what;
    EXPECT_EQ(b.substr(30, 5), "a.wav");
    EXPECT_EQ(b.substr(35, 5), a);
    EXPECT_EQ(b.substr(second + 30, name_b.size()), name_b);

    // The end record is 22 bytes without a comment, so it is found from the back. The check below
    // reaches the same place from the front: 80 + 2 * 46 + 5 + 10 = 187.
    const std::size_t end = b.size() - 22;
    const std::size_t directory_size = 2 * 46 + 5 + name_b.size();
    EXPECT_EQ(end, directory + directory_size);
    const Field end_fields[] = {
        {end, 4, 0x06054B50, "end signature"}, {end + 4, 2, 0, "disk"}, {end + 6, 2, 0, "directory disk"},
        {end + 8, 2, 2, "entries here"}, {end + 10, 2, 2, "entries"},
        {end + 12, 4, static_cast<std::uint32_t>(directory_size), "directory size"},
        {end + 16, 4, static_cast<std::uint32_t>(directory), "directory offset"}, {end + 20, 2, 0, "comment"},
    };
    for (const auto& f : end_fields) EXPECT_EQ(le(b, f.at, f.size), f.value) << f.what;
}

TEST(ZipWriter, LayoutSendsEntryDataAsPartsOfTheirOwn) {
    // Only sizes are given, no data: 7, 0 and 3 bytes. The layout names an entry by its index
    // where the caller has to supply its bytes.
    auto layout = build_zip({{"a", 7, 1}, {"b", 0, 0}, {"c", 3, 2}});
    ASSERT_TRUE(layout);
    std::vector<std::optional<std::size_t>> kinds;
    std::uint64_t total = 0;
    for (const auto& p : layout->parts) {
        kinds.push_back(p.entry);
        // A data part counts with its entry's declared size, 7 for index 0 and 3 for index 2; the
        // other parts count the bytes they carry.
        total += p.entry ? (*p.entry == 0 ? 7 : 3) : p.bytes.size();
    }
    // No data part for the empty entry.
    EXPECT_EQ(kinds, (std::vector<std::optional<std::size_t>>{std::nullopt, 0, std::nullopt, std::nullopt, 2,
                                                              std::nullopt}));
    // The announced length must cover headers and data: three 31-byte local headers, 10 data
    // bytes, three 47-byte central records and the 22-byte end record make 266.
    EXPECT_EQ(total, layout->length);
}

TEST(ZipWriter, RefusesWhatTheFieldsCannotHold) {
    // build_zip sees sizes and not contents, so entries near this limit cost no memory.
    const std::uint64_t gib4 = kZip32Limit;
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        bool fits;
    };
    // One past the limit and exactly at it, so that an off-by-one in either direction fails.
    std::vector<ZipEntry> many(kMaxZipEntries + 1, ZipEntry{"x", 0, 0});
    std::vector<ZipEntry> most(kMaxZipEntries, ZipEntry{"x", 0, 0});
    // Offsets must fit as well as sizes. With a one-byte name the local header takes 31 bytes: a
    // size of limit - 1 puts the directory at limit + 30, which is refused, while limit - 200 puts
    // it at limit - 169. In the last row the second header would start at limit + 11.
    const Case cases[] = {
        {"no entries", {}, false},
        {"one entry too many", many, false},
        {"the most entries", most, true},
        {"an entry of 4 GiB", {{"a", gib4, 0}}, false},
        {"an entry just below 4 GiB", {{"a", gib4 - 1, 0}}, false},  // its directory then starts past 32 bits
        {"a large entry that fits", {{"a", gib4 - 200, 0}}, true},
        {"a name of 65,536 bytes", {{std::string(65536, 'n'), 1, 0}}, false},
        {"a name of 65,535 bytes", {{std::string(65535, 'n'), 1, 0}}, true},
        {"a second header past 32 bits", {{"a", gib4 - 20, 0}, {"b", 1, 0}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(build_zip(c.entries).has_value(), c.fits) << c.what;
}

TEST(ZipWriter, Crc32IsTheZipChecksum) {
    EXPECT_EQ(crc32_of(""), 0u);
    // The usual check input for CRC-32, with its published result.
    EXPECT_EQ(crc32_of("123456789"), 0xCBF43926u);
    const std::string text = "The quick brown fox";
    // The text is split after "The quick". Each call takes the previous result as its start, with
    // 0 for the first, so data can be summed in pieces.
    auto part = crc32_update(0, text.data(), 9);
    EXPECT_EQ(crc32_update(part, text.data() + 9, text.size() - 9), crc32_of(text));
}

}  // namespace
}  // namespace orvane::infra::archive
