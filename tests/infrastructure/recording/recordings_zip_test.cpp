// The export's archive read from disk: the bytes of the stored archive when the files stay as
// they were measured, and an early end, never a complete wrong archive, when one changes.
#include "infrastructure/recording/recordings_zip.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::recording {
namespace {

using domain::recording::RecordingTrack;
using test::TempDir;

// Uses the id as the name and one fixed service date, which the date filter below is tested
// against.
RecordingTrack listed(const std::string& id, const std::string& file) {
    RecordingTrack t;
    t.id = id;
    t.service_date = "2026-12-27";
    t.name = id;
    t.full_name = file;
    return t;
}

// Reads the archive in pieces of `piece` bytes; none when the source ended it early.
std::optional<std::string> read_all(RecordingsZip& zip, std::size_t piece,
                                    const std::function<void(std::uint64_t)>& between = {}) {
    std::string out;
    std::vector<char> buf(piece);
    // The length is known in advance, so a failed or empty read before it is reached means that
    // the source gave up early.
    while (out.size() < zip.length()) {
        auto n = zip.read(buf.data(), buf.size());
        if (!n || *n == 0) return std::nullopt;
        out.append(buf.data(), *n);
        if (between) between(out.size());
    }
    return out;
}

// Null when the outcome holds something other than an archive, which the callers assert on.
std::shared_ptr<RecordingsZip> archive_of(const ZipOutcome& outcome) {
    auto* zip = std::get_if<std::shared_ptr<RecordingsZip>>(&outcome.value);
    return zip ? *zip : nullptr;
}

TEST(RecordingsZip, SendsTheStoredArchiveOfTheMeasuredFiles) {
    TempDir dir;
    test::write_file(dir / "a.wav", std::string(100000, 'a'));
    test::write_file(dir / "b.wav", "bee");
    auto zip = archive_of(build_recordings_zip({listed("rec-a", "a.wav"), listed("rec-b", "b.wav")}, dir.path(), {}));
    ASSERT_TRUE(zip);
    auto expected = archive::build_zip_bytes({{"a.wav", std::string(100000, 'a')}, {"b.wav", "bee"}});
    // 7 bytes cuts through the archive's headers, while 1 << 20 is larger than the whole archive
    // and takes it in one read.
    for (std::size_t piece : {7u, 4096u, 1u << 20}) {
        // Reading uses an archive up, so each piece size gets a new one.
        auto again =
            archive_of(build_recordings_zip({listed("rec-a", "a.wav"), listed("rec-b", "b.wav")}, dir.path(), {}));
        EXPECT_EQ(read_all(*again, piece), expected) << "pieces of " << piece;
    }
    // `zip` itself was not read: length and names are known from building it.
    EXPECT_EQ(zip->length(), expected->size());
    EXPECT_EQ(zip->names(), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST(RecordingsZip, AFileThatChangesEndsTheArchiveEarly) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> change;
    };
    // In the first row the size stays the same, so comparing sizes alone would not notice the
    // change.
    const Case cases[] = {
        {"rewritten with the same size", [](const auto& p) { test::write_file(p, std::string(300000, 'z')); }},
        {"cut short", [](const auto& p) { ASSERT_EQ(::truncate(p.c_str(), 1000), 0); }},
        {"grown", [](const auto& p) { std::ofstream(p, std::ios::app) << "more"; }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto file = dir / "a.wav";
        test::write_file(file, std::string(300000, 'a'));
        auto zip = archive_of(build_recordings_zip({listed("rec-a", "a.wav")}, dir.path(), {}));
        ASSERT_TRUE(zip) << c.what;
        // File times have the kernel's tick as their grain: change the file in a later tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        bool changed = false;
        // With full pieces the first call reports 65536 bytes, below the threshold, and the second
        // 131072. The file therefore changes with more than half of its 300000 bytes unsent.
        auto out = read_all(*zip, 65536, [&](std::uint64_t sent) {
            if (!changed && sent > 70000) {
                // The flag makes the change happen once; otherwise each later piece would change
                // the file again.
                c.change(file);
                changed = true;
            }
        });
        // Guards the check below: without a change during reading, an early end would prove
        // nothing.
        EXPECT_TRUE(changed) << c.what;
        EXPECT_FALSE(out) << c.what << ": the archive must not come out whole";
    }
}

TEST(RecordingsZip, EmptyWhenNoTakeOfTheSelectionHasAFile) {
    TempDir dir;
    test::write_file(dir / "a.wav", "a");
    // The file exists, but the date filter leaves its take out.
    auto only_other_date = build_recordings_zip({listed("rec-a", "a.wav")}, dir.path(), std::string("1999-01-01"));
    EXPECT_TRUE(std::holds_alternative<ZipOutcome::Empty>(only_other_date.value));
    // Here the take is selected, but its file is not on disk. Both cases give Empty and not an
    // archive without entries.
    auto missing = build_recordings_zip({listed("rec-x", "x.wav")}, dir.path(), {});
    EXPECT_TRUE(std::holds_alternative<ZipOutcome::Empty>(missing.value));
}

}  // namespace
}  // namespace orvane::infra::recording
