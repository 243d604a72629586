// The ZIP reader over archives built field by field: which entry each kind gets, every failure
// text, the size cap's edges and the damaged archives it must refuse rather than install.
#include "infrastructure/scripture/zip_module_archive.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "infrastructure/temp_dir.hpp"
#include "support/zip_builder.hpp"

namespace orvane::infra::scripture {
namespace {

using domain::ModuleKind;
using test::ZipBuilder;
using test::ZipEntry;

// The 15 letters and the NUL form the 16 byte header of an SQLite file. The NUL is added as its
// own string because a plain literal would be cut short there. What follows is no real database:
// extraction is judged by bytes alone.
const std::string kBible = "SQLite format 3" + std::string(1, '\0') + "bible body";
const std::string kSongs = "SQLite format 3" + std::string(1, '\0') + "songbook body";
// Both texts are compared in full, so a change of wording in the reader has to be repeated here.
const std::string kBibleNoEntry = "No primary Bible SQLite database found in archive";
const std::string kSongNoEntry = "В архиве нет базы сборника песен (.sng.sqlite3)";

// Folds both outcomes into one string, so that one comparison covers success and refusal. The
// prefix keeps an entry whose bytes happen to equal an error text from passing as that error.
std::string extracted(const std::string& archive, ModuleKind kind = ModuleKind::Bible) {
    auto got = extract_kind_database(archive, kind);
    return got ? "ok:" + *got : "error:" + got.error();
}

struct Case {
    // Also becomes the test's name, so it has to stay unique once punctuation is replaced.
    const char* what;
    std::string archive;
    ModuleKind kind;
    std::string expected;  // "ok:" and the bytes, or "error:" and the text
};

std::string ok(const std::string& bytes) { return "ok:" + bytes; }
std::string error(const std::string& text) { return "error:" + text; }

// The same two entries in either order. Asking for each kind in both orders shows that the choice
// follows the suffix and not the position in the archive.
std::string bible_and_songs(bool bible_first) {
    ZipBuilder zip;
    if (bible_first) zip.add("KJV.SQLite3", kBible).add("songs.sng.sqlite3", kSongs);
    else zip.add("songs.sng.sqlite3", kSongs).add("KJV.SQLite3", kBible);
    return zip.build();
}

std::vector<Case> cases() {
    // An archive without entries is just the 22 byte end record, the smallest valid ZIP. That is
    // why the first case uses 21 bytes, and why these bytes get past the size and end record
    // checks and fail only for want of an entry.
    std::string end_only = ZipBuilder().build();
    // ZipEntry is filled by position: name, content, method (0 stored, 8 deflated), data
    // descriptor, then overrides for CRC, compressed size, uncompressed size, local header offset
    // and the length to cut the data to. An override left as {} keeps the value that matches the
    // content, so each damaged case is wrong only in the fields it sets. Suffix case matters for
    // some names: KJV.SQLITE3 is accepted, Bible.MYBIBLE is not.
    std::vector<Case> out = {
        {"21 bytes", std::string(21, 'x'), ModuleKind::Bible, error("File too small to be a valid ZIP archive")},
        {"no end record", std::string(200, 'x'), ModuleKind::Bible, error("Could not find ZIP End of Central Directory")},
        {"empty archive, Bible", end_only, ModuleKind::Bible, error(kBibleNoEntry)},
        {"empty archive, songbook", end_only, ModuleKind::Songbook, error(kSongNoEntry)},
        {"Bible port, Bible first", bible_and_songs(true), ModuleKind::Bible, ok(kBible)},
        {"Bible port, songs first", bible_and_songs(false), ModuleKind::Bible, ok(kBible)},
        {"songbook port, Bible first", bible_and_songs(true), ModuleKind::Songbook, ok(kSongs)},
        {"songbook port, songs first", bible_and_songs(false), ModuleKind::Songbook, ok(kSongs)},
        {"commentaries before a .bbl.mybible",
         ZipBuilder().add("notes.commentaries.sqlite3", "x").add("KJV.bbl.mybible", kBible).build(), ModuleKind::Bible,
         ok(kBible)},
        {"no candidate suffix",
         ZipBuilder().add("Bible.MYBIBLE", kBible).add("Bible.sqlite", kBible).add("b.zip", kBible).build(),
         ModuleKind::Bible, error(kBibleNoEntry)},
        {"inside folders, upper case", ZipBuilder().add("folder/Sub/KJV.SQLITE3", kBible).build(), ModuleKind::Bible,
         ok(kBible)},
        {"resource forks first",
         ZipBuilder()
             .add("__MACOSX/._KJV.SQLite3", "fork")
             .add("__MACOSX/KJV.SQLite3", "fork")
             .add("dir/._KJV.SQLite3", "fork")
             .add("KJV.SQLite3", kBible)
             .build(),
         ModuleKind::Bible, ok(kBible)},
        {"only a resource fork", ZipBuilder().add("__MACOSX/._KJV.SQLite3", "fork").build(), ModuleKind::Bible,
         error(kBibleNoEntry)},
        {"stored entry", ZipBuilder().add("KJV.SQLite3", kBible, 0).build(), ModuleKind::Bible, ok(kBible)},
        {"data descriptor", ZipBuilder().add(ZipEntry{"KJV.SQLite3", kBible, 8, true}).build(), ModuleKind::Bible,
         ok(kBible)},
        {"stored entry declared one byte over the cap",
         ZipBuilder().add(ZipEntry{"KJV.SQLite3", kBible, 0, false, {}, {}, 314'572'801u}).build(), ModuleKind::Bible,
         error("Decompressed module exceeds the size limit")},
        {"method 12", ZipBuilder().add("KJV.SQLite3", kBible, 12).build(), ModuleKind::Bible,
         error("Unsupported ZIP compression method: 12")},
        {"wrong CRC, stored",
         ZipBuilder().add(ZipEntry{"KJV.SQLite3", kBible, 0, false, 0x12345678u}).build(), ModuleKind::Bible,
         error("ZIP entry CRC-32 mismatch")},
        {"wrong CRC, deflated",
         ZipBuilder().add(ZipEntry{"KJV.SQLite3", kBible, 8, false, 0x12345678u}).build(), ModuleKind::Bible,
         error("ZIP entry CRC-32 mismatch")},
        {"local header past the end",
         ZipBuilder().add(ZipEntry{"KJV.SQLite3", kBible, 8, false, {}, {}, {}, 100'000u}).build(), ModuleKind::Bible,
         error("Corrupt ZIP local header offset")},
        {"data past the end",
         ZipBuilder().add(ZipEntry{"KJV.SQLite3", kBible, 0, false, {}, 100'000u}).build(), ModuleKind::Bible,
         error("Corrupt ZIP compressed data offset")},
        // Sums that wrap in 32 bits must still be seen as past the end.
        {"ZIP64 marker offset",
         ZipBuilder().add(ZipEntry{"KJV.SQLite3", kBible, 8, false, {}, {}, {}, 0xFFFFFFFFu}).build(),
         ModuleKind::Bible, error("Corrupt ZIP local header offset")},
        {"ZIP64 marker sizes",
         ZipBuilder().add(ZipEntry{"KJV.SQLite3", kBible, 8, false, {}, 0xFFFFFFFFu, 0xFFFFFFFFu}).build(),
         ModuleKind::Bible, error("Corrupt ZIP compressed data offset")},
        {"directory offset past the end", ZipBuilder().add("KJV.SQLite3", kBible).directory_offset(0xFFFFFFF0u).build(),
         ModuleKind::Bible, error(kBibleNoEntry)},
        {"more records than written", ZipBuilder().add("a.txt", "x").record_count(500).build(), ModuleKind::Bible,
         error(kBibleNoEntry)},
    };
    // The end signature inside the comment is found first; the record it starts points nowhere.
    std::string fake_end = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    // Four signature bytes and 18 zeros make a complete 22 byte end record that lists no entries.
    // The answer is therefore the text for an archive without a Bible, although KJV.SQLite3 is
    // really there.
    out.push_back({"end signature in the comment", ZipBuilder().add("KJV.SQLite3", kBible).comment(fake_end).build(),
                   ModuleKind::Bible, error(kBibleNoEntry)});
    return out;
}

class ZipCases : public ::testing::TestWithParam<Case> {};

// On a mismatch the printed strings show whether the entry or the error was unexpected, as each
// carries its prefix.
TEST_P(ZipCases, GivesTheEntryOrTheText) {
    const auto& c = GetParam();
    EXPECT_EQ(extracted(c.archive, c.kind), c.expected);
}

// GoogleTest accepts only letters, digits and underscores in these names, so "wrong CRC, stored"
// becomes wrong_CRC__stored. Two cases that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Archives, ZipCases, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string name;
    // The cast is needed because isalnum is undefined for negative char values.
    for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST(ZipTruncated, DeflateEndingBeforeItsFinalBlockIsAnError) {
    std::string data(200'000, '\0');
    // Gives byte values 0 to 250 in a pattern that repeats every 251 bytes, so the data compresses
    // but is not one long run.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) % 251);
    auto full = test::raw_deflate(data);
    // One cut loses half the stream, the other only its last byte. In the second case nearly all
    // the output can be produced, so the reader has to insist on reaching the stream's end and not
    // just on getting some bytes.
    for (std::size_t cut : {full.size() / 2, full.size() - 1}) {
        auto archive = ZipBuilder().add(ZipEntry{"KJV.SQLite3", data, 8, false, {}, {}, {}, {}, cut}).build();
        auto got = extract_kind_database(archive, ModuleKind::Bible);
        ASSERT_FALSE(got) << cut;
        // Only the start is fixed; the detail after it may differ between the two cuts.
        EXPECT_TRUE(got.error().starts_with("Deflate error: ")) << got.error();
    }
    // Bytes that are no DEFLATE stream at all.
    auto not_deflate = inflate_entry(8, "\xff\xff\xff\xff", 10, 0);
    // The low three bits of 0xff announce a final block of type 3, which DEFLATE reserves, so
    // decoding fails at the very first block header.
    ASSERT_FALSE(not_deflate);
    EXPECT_TRUE(not_deflate.error().starts_with("Deflate error: "));
}

// The cap's edge through inflate_entry itself; zeros deflate to about 300 KiB.
TEST(ZipCap, DeflatedOutputAtTheCapPassesOneMoreByteFails) {
    // The declared size passed below is 0 for both sizes, so the limit has to be enforced on the
    // bytes actually produced. A header that understates the size gains nothing.
    for (std::uint64_t size : {kMaxModuleBytes, kMaxModuleBytes + 1}) {
        std::string packed;
        std::uint32_t crc = 0;
        {
            std::string zeros(size, '\0');  // freed before inflating, to halve the peak
            packed = test::raw_deflate(zeros, 1);
            // Has to be taken while the zeros still exist. The passing size needs the right
            // checksum, or it would fail with a CRC mismatch instead of showing the cap's edge.
            crc = test::crc_of(zeros);
        }
        auto got = inflate_entry(8, packed, 0, crc);
        if (size == kMaxModuleBytes) {
            ASSERT_TRUE(got) << got.error();
            EXPECT_EQ(got->size(), kMaxModuleBytes);
        } else {
            ASSERT_FALSE(got);
            // The same text as for a stored entry that declares too much, so callers see one
            // message for both ways over the cap.
            EXPECT_EQ(got.error(), "Decompressed module exceeds the size limit");
        }
    }
}

TEST(ZipStored, DeclaredSizeAtTheCapIsNotRefused) {
    // 314'572'800 bytes is 300 MiB; the table above refuses 314'572'801. The real content is a few
    // bytes long and comes back whole, so for a stored entry the declared size is only held
    // against the cap and not against the data.
    auto archive = ZipBuilder().add(ZipEntry{"KJV.SQLite3", kBible, 0, false, {}, {}, 314'572'800u}).build();
    EXPECT_EQ(extracted(archive), ok(kBible));
}

// Archives as users make them with Debian's zip: a folder entry, a module inside a folder, both
// stored and deflated.
TEST(ZipTool, ReadsWhatZipWrites) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "pack/KJV");
    // The long run of one letter gives -9 something to deflate; with -0 the same bytes are stored.
    std::string module = kBible + std::string(50'000, 'a');
    { std::ofstream(dir / "pack/KJV/KJV.SQLite3", std::ios::binary) << module; }
    { std::ofstream(dir / "pack/readme.txt") << "read me"; }
    for (const char* level : {"-0", "-9"}) {
        // The archive lies outside pack, so zip does not meet its own output while walking the
        // folder. Each level has its own name because zip adds to an archive that already exists.
        auto archive_path = dir / (std::string("m") + level + ".zip");
        // Changing into pack first makes the entry names relative, such as KJV/KJV.SQLite3.
        auto command = "cd '" + (dir / "pack").string() + "' && zip -q -r " + level + " '" + archive_path.string() + "' .";
        // Needs a shell and the zip tool on the machine; without them the status is not 0 and the
        // test stops here with the command shown.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(archive_path, std::ios::binary);
        std::string archive{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(extracted(archive), ok(module)) << level;
        // The Bible in the archive does not count as a songbook: its name lacks the .sng part of
        // the suffix.
        EXPECT_EQ(extracted(archive, ModuleKind::Songbook), error(kSongNoEntry)) << level;
    }
}

}  // namespace
}  // namespace orvane::infra::scripture
