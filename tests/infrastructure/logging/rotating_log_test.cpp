/*
 * Exercises RotatingLog on real files: appending, rotating at a size limit, naming rotated files,
 * retrying after a failed rotation, concurrent writing and pruning. The fixture supplies the clock
 * and the rename step through hooks, so a test can predict the rotated names and make a rename
 * fail on demand. Tests usually lay out the folder first, then open the log, because opening may
 * already rotate and prune. Tests that loop over cases in the logs folder empty it before each
 * one, since leftovers would change names, sizes and counts.
 */
#include "infrastructure/logging/rotating_log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "test_files.hpp"

namespace orvane::infra::logging {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = 1'048'576;
// The name a rotation takes at the fixture's time: the active file's name, a dot, then the UTC
// date, hour and minute. The 30 seconds are dropped, so 14:05:30 gives 1405.
const std::string kStamp = "server.log.2025-03-09_1405";

class RotatingLogTest : public ::testing::Test {
public:  // the case tables below reach the fixture from plain functions
    // Must stay ahead of logs and active: members are initialised in declaration order and both
    // paths are built from this folder.
    test::TempDir tmp;
    fs::path logs = tmp.path() / "logs";
    fs::path active = logs / "server.log";
    // 14:05:30 UTC on 9 March 2025, fixed so that rotated names are known in advance.
    system_clock::time_point now = sys_days{2025y / March / 9} + 14h + 5min + 30s;
    // While true, the rename hook refuses with permission_denied and leaves the files as they are.
    bool rename_blocked = false;

    // Both hooks capture the fixture itself, not copies of its values, so changing now or
    // rename_blocked also affects a log that is already open. In return, the log must not be used
    // after the fixture is gone.
    RotatingLogHooks hooks() {
        return {[this] { return now; },
                [this](const fs::path& from, const fs::path& to) {
                    std::error_code ec;
                    if (rename_blocked) return std::make_error_code(std::errc::permission_denied);
                    fs::rename(from, to, ec);
                    return ec;
                }};
    }

    // Without arguments this uses the class's own limits; tests pass small ones to force a
    // rotation, or huge ones to keep pruning out of the way. The result is null when opening
    // fails, so callers check it before use.
    std::unique_ptr<RotatingLog> open(std::uint64_t max_bytes = RotatingLog::kMaxBytes,
                                      unsigned max_files = RotatingLog::kMaxFiles,
                                      std::uint64_t max_total = RotatingLog::kMaxTotal) {
        return RotatingLog::with_limits(active, max_bytes, max_files, max_total, hooks());
    }

    // Sparse, so that files of many MiB cost nothing.
    void make_file(const std::string& name, std::uint64_t size) {
        fs::create_directories(logs);
        // The temporary stream creates the file, or empties an existing one, and closes it at the
        // end of the statement, before resize_file sets the length.
        std::ofstream(logs / name).flush();
        fs::resize_file(logs / name, size);
    }

    // Lists every entry, folders and links included. Directory order is unspecified, so the names
    // are sorted to compare with a fixed list.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(logs)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::uint64_t size_of(const std::string& name) const { return fs::file_size(logs / name); }

    std::string read(const std::string& name) const { return test::read_file(logs / name); }

    // A failed ASSERT leaves only this helper, not the calling test. The first one also guards the
    // second, which reads the value of a result that must have succeeded.
    void write(RotatingLog& log, const std::string& bytes) {
        auto written = log.write_bytes(bytes);
        ASSERT_TRUE(written.ok()) << written.error().message();
        ASSERT_EQ(*written, bytes.size());
    }
};

TEST_F(RotatingLogTest, CreatesTheFolderAndAppends) {
    make_file("other", 0);
    fs::remove_all(logs);
    auto log = open();
    ASSERT_TRUE(log);
    write(*log, "first\n");
    write(*log, "second\n");
    EXPECT_EQ(read("server.log"), "first\nsecond\n");

    // Closes the first log before the second is opened; a plain assignment would open the new one
    // while the old one still held the file.
    log.reset();
    log = open();
    write(*log, "third\n");
    EXPECT_EQ(read("server.log"), "first\nsecond\nthird\n");
}

TEST_F(RotatingLogTest, OpeningFailsWithoutAFolderOrFile) {
    struct Case {
        const char* what;
        fs::path path;
        // A plain function pointer, so the lambdas cannot capture the fixture and get the scratch
        // folder as an argument instead.
        void (*prepare)(const fs::path& root);
    };
    // In the first row a plain file stands where a parent folder is needed; in the second the log
    // path is itself a folder. The rows share one scratch folder but use different names in it, so
    // neither disturbs the other.
    const std::vector<Case> cases = {
        {"folder blocked by a file", tmp.path() / "blocker" / "logs" / "server.log",
         [](const fs::path& root) { std::ofstream(root / "blocker").flush(); }},
        {"log path is a folder", tmp.path() / "logs" / "server.log",
         [](const fs::path& root) { fs::create_directories(root / "logs" / "server.log"); }},
    };
    for (const auto& c : cases) {
        c.prepare(tmp.path());
        EXPECT_FALSE(RotatingLog::with_limits(c.path, 100, 5, 1000)) << c.what;
    }
}

TEST_F(RotatingLogTest, RotatesBeforeARecordWouldReachTheLimit) {
    struct Case {
        std::uint64_t record;
        bool rotates;
    };
    // The file starts 5,000 bytes short of the limit. A record of 4,999 ends one byte below it and
    // is appended; one of 5,000 would reach it exactly and already goes to a new file.
    const std::uint64_t room = 5'000;
    for (const auto& c : {Case{5'000, true}, Case{4'999, false}, Case{5'001, true}}) {
        fs::remove_all(logs);
        make_file("server.log", RotatingLog::kMaxBytes - room);
        auto log = open();
        ASSERT_TRUE(log);
        write(*log, std::string(c.record, 'x'));
        if (c.rotates) {
            EXPECT_EQ(names(), (std::vector<std::string>{"server.log", kStamp})) << c.record;
            // The old file keeps its size and the new one holds exactly the record, so no part of
            // the record was written before the switch.
            EXPECT_EQ(size_of(kStamp), RotatingLog::kMaxBytes - room) << c.record;
            EXPECT_EQ(size_of("server.log"), c.record) << c.record;
        } else {
            EXPECT_EQ(names(), std::vector<std::string>{"server.log"}) << c.record;
            EXPECT_EQ(size_of("server.log"), RotatingLog::kMaxBytes - room + c.record) << c.record;
        }
    }
}

TEST_F(RotatingLogTest, FileLeftAtTheLimitIsRotatedWhenOpened) {
    struct Case {
        std::uint64_t left_over;
        bool rotates;
    };
    // Exactly the limit and 6 MiB both rotate on opening, one byte less does not. The oversized
    // file is moved as it is, not cut down to the limit.
    for (const auto& c : {Case{RotatingLog::kMaxBytes, true}, Case{6 * kMiB, true},
                          Case{RotatingLog::kMaxBytes - 1, false}}) {
        fs::remove_all(logs);
        make_file("server.log", c.left_over);
        auto log = open();
        ASSERT_TRUE(log);
        if (c.rotates) {
            EXPECT_EQ(names(), (std::vector<std::string>{"server.log", kStamp})) << c.left_over;
            EXPECT_EQ(size_of(kStamp), c.left_over);
            EXPECT_EQ(size_of("server.log"), 0u);
            write(*log, "new run\n");
            EXPECT_EQ(read("server.log"), "new run\n");
        } else {
            EXPECT_EQ(names(), std::vector<std::string>{"server.log"}) << c.left_over;
        }
    }
}

TEST_F(RotatingLogTest, NamesTheRotatedFileAfterTheUtcMinute) {
    struct Case {
        system_clock::time_point when;
        std::string name;
    };
    // The last second of 1999 must not round up into the next year, and a time before 1970 is
    // named as the epoch minute.
    const std::vector<Case> cases = {
        {now, kStamp},
        {sys_days{1999y / December / 31} + 23h + 59min + 59s, "server.log.1999-12-31_2359"},
        {sys_days{1969y / July / 20} + 20h + 17min, "server.log.1970-01-01_0000"},
    };
    for (const auto& c : cases) {
        fs::remove_all(logs);
        make_file("server.log", 1);
        // The clock has to be set before opening: the file holds 1 byte and the limit is 1, so
        // open itself performs the rotation and reads the time.
        now = c.when;
        ASSERT_TRUE(open(1));
        EXPECT_EQ(names(), (std::vector<std::string>{"server.log", c.name}));
    }
}

TEST_F(RotatingLogTest, RotationsWithinOneMinuteTakeNumberedNames) {
    auto log = open(10);
    ASSERT_TRUE(log);
    // Each record is 6 bytes and the limit is 10, so 6 + 6 = 12 forces a rotation before every
    // record but the first. Four records thus make three rotated files, and the numbering starts
    // at -2 because the first takes the plain name.
    for (char n : std::string("1234")) write(*log, std::string(1, n) + "....\n");

    EXPECT_EQ(read(kStamp), "1....\n");
    EXPECT_EQ(read(kStamp + "-2"), "2....\n");
    EXPECT_EQ(read(kStamp + "-3"), "3....\n");
    EXPECT_EQ(read("server.log"), "4....\n");
}

// Covers two reasons for a failed rotation, no free name and a refused rename. In both, the record
// must still be written to the current file, and removing the obstacle must not trigger a new try
// before the size threshold.
TEST_F(RotatingLogTest, FailedRotationIsRetried256KiBLater) {
    struct Case {
        const char* what;
        void (*block)(RotatingLogTest&);
        void (*unblock)(RotatingLogTest&);
        std::string rotated_to;
    };
    const std::vector<Case> cases = {
        {"every name taken, then the last one freed",
         [](RotatingLogTest& t) {
             t.make_file(kStamp, 0);
             // Together with the plain name this takes 99 names, so no numbered name up to -99 is
             // left.
             for (int n = 2; n <= 99; ++n) t.make_file(kStamp + "-" + std::to_string(n), 0);
         },
         [](RotatingLogTest& t) { fs::remove(t.logs / (kStamp + "-99")); }, kStamp + "-99"},
        {"rename refused", [](RotatingLogTest& t) { t.rename_blocked = true; },
         [](RotatingLogTest& t) { t.rename_blocked = false; }, kStamp},
    };
    for (const auto& c : cases) {
        fs::remove_all(logs);
        c.block(*this);
        // The count and total limits lie far above what a case creates; otherwise pruning could
        // delete the files that occupy the names and free one too early.
        auto log = open(10, 1000, 1'000'000'000);
        ASSERT_TRUE(log);
        write(*log, "aaaaa\n");
        write(*log, "bbbbb\n");  // 12 >= 10: rotation is tried and fails
        EXPECT_EQ(read("server.log"), "aaaaa\nbbbbb\n") << c.what;

        // The next try comes once the file would reach 6 + 256 KiB.
        c.unblock(*this);
        // The 6 is the file's size when rotation failed, before the second record was appended.
        // The filler is 262,137 bytes, and 12 + 262,137 = 262,149 is one short of the threshold of
        // 262,150. The obstacle is already gone, so only the threshold holds rotation back until
        // the next byte.
        write(*log, std::string(6 + RotatingLog::kRetryBytes - 12 - 1, 'c'));
        EXPECT_FALSE(fs::exists(logs / c.rotated_to)) << c.what;
        write(*log, "d");
        ASSERT_TRUE(fs::exists(logs / c.rotated_to)) << c.what;
        EXPECT_EQ(size_of(c.rotated_to), 6 + RotatingLog::kRetryBytes - 1) << c.what;
        EXPECT_EQ(read("server.log"), "d") << c.what;
    }
}

TEST_F(RotatingLogTest, ConcurrentWritersNeverSplitARecord) {
    constexpr int kThreads = 8;
    constexpr int kRecords = 200;
    // Each record is 8 bytes, so a file takes 124 of them (992 bytes) before the next would reach
    // 1,000. The 1,600 records need 13 files, all rotated within the same fixed minute, and the
    // high count and total limits keep pruning from removing any before they are counted.
    auto log = open(1000, 1000, 1'000'000'000);
    ASSERT_TRUE(log);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run; log is shared
        // by reference and outlives them, as they are joined below.
        writers.emplace_back([&log, t] {
            for (int i = 0; i < kRecords; ++i) {
                char record[16];
                std::snprintf(record, sizeof record, "t%d-%04d\n", t, i);
                (void)log->write_bytes(record);
            }
        });
    }
    for (auto& w : writers) w.join();

    int records = 0;
    // Must match a file's entire content, so a torn or interleaved record fails here, while the
    // count at the end catches lost or repeated ones.
    const std::regex whole("(t[0-9]-[0-9]{4}\n)*");
    for (const auto& name : names()) {
        auto content = read(name);
        EXPECT_LT(content.size(), 1000u) << name;
        EXPECT_TRUE(std::regex_match(content, whole)) << name;
        records += static_cast<int>(std::count(content.begin(), content.end(), '\n'));
    }
    EXPECT_EQ(records, kThreads * kRecords);
}

// Each case lays out old files with chosen ages, then opens an active file already at its limit.
// Opening rotates it and prunes, so no record is written.
TEST_F(RotatingLogTest, PruningKeepsTheNewestWithinCountAndTotal) {
    enum class Kind { File, Folder, Link };
    struct Entry {
        std::string name;
        std::uint64_t size;
        int age_hours;
        Kind kind = Kind::File;
    };
    struct Case {
        const char* what;
        std::vector<Entry> existing;
        std::uint64_t active_size;  // at least max_bytes, so opening rotates it to kStamp
        std::uint64_t max_bytes;
        unsigned max_files;
        std::uint64_t max_total;
        // The rotated files and other entries expected to remain; server.log is left out here and
        // added before the comparison.
        std::vector<std::string> left;
    };
    const auto max_b = RotatingLog::kMaxBytes;
    const auto max_t = RotatingLog::kMaxTotal;
    // The count limit covers rotated files only, but the total also reserves max_bytes for the
    // active file. With a budget of 30 MiB, rotated files of 6, 10 and 10 MiB would fit alone at
    // 26, yet the reserved 5 make 31, so the oldest goes. For equal times the greater path counts
    // as newer, which is why server.log.c stays.
    const std::vector<Case> cases = {
        {"six small files: the count limit applies",
         {{"server.log.1", kMiB, 5}, {"server.log.2", kMiB, 4}, {"server.log.3", kMiB, 3},
          {"server.log.4", kMiB, 2}, {"server.log.5", kMiB, 1}},
         kMiB, kMiB, 5, max_t,
         {"server.log.2", "server.log.3", "server.log.4", "server.log.5", kStamp}},
        {"six files of 5 MiB: five fill the budget exactly",
         {{"server.log.a", max_b, 5}, {"server.log.b", max_b, 4}, {"server.log.c", max_b, 3},
          {"server.log.d", max_b, 2}, {"server.log.e", max_b, 1}},
         max_b, max_b, 5, max_t,
         {"server.log.b", "server.log.c", "server.log.d", "server.log.e", kStamp}},
        {"three files of 10 MiB exceed the budget",
         {{"server.log.a", 10 * kMiB, 3}, {"server.log.b", 10 * kMiB, 2}, {"server.log.c", 10 * kMiB, 1}},
         max_b, max_b, 5, max_t,
         {"server.log.b", "server.log.c", kStamp}},
        {"the empty active file counts as 5 MiB",
         {{"server.log.a", 10 * kMiB, 2}, {"server.log.b", 10 * kMiB, 1}},
         6 * kMiB, max_b, 5, max_t,
         {"server.log.b", kStamp}},
        {"only regular files named after the log and a dot count",
         {{"server.log.old", 1, 3}, {"server.logx", 1, 9}, {"server.log.dir", 0, 9, Kind::Folder},
          {"server.log.link", 0, 9, Kind::Link}},
         10, 10, 1, max_t,
         {"server.logx", "server.log.dir", "server.log.link", kStamp}},
        {"equal times are ordered by path",
         {{"server.log.c", 1, 2}, {"server.log.a", 1, 2}, {"server.log.b", 1, 2}},
         10, 10, 2, max_t,
         {"server.log.c", kStamp}},
        {"age decides, not the name",
         {{"server.log.1", 1, 1}, {"server.log.9", 1, 9}, {"server.log.5", 1, 5}},
         10, 10, 2, max_t,
         {"server.log.1", kStamp}},
    };
    // Taken once, so entries with the same age get exactly the same time, as the row on equal
    // times requires.
    const auto base = fs::file_time_type::clock::now();
    for (const auto& c : cases) {
        fs::remove_all(logs);
        for (const auto& e : c.existing) {
            switch (e.kind) {
                case Kind::File:
                    make_file(e.name, e.size);
                    break;
                case Kind::Folder:
                    fs::create_directories(logs / e.name);
                    break;
                case Kind::Link:
                    fs::create_symlink("server.logx", logs / e.name);
                    // Skips setting the time, because last_write_time follows a link and would
                    // change server.logx instead.
                    continue;
            }
            fs::last_write_time(logs / e.name, base - std::chrono::hours(e.age_hours));
        }
        // Created last, with a current time, while the other files are at least an hour older. A
        // rename keeps that time, so the rotated file is the newest.
        make_file("server.log", c.active_size);

        ASSERT_TRUE(open(c.max_bytes, c.max_files, c.max_total)) << c.what;
        auto expected = c.left;
        expected.push_back("server.log");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names(), expected) << c.what;
    }
}

}  // namespace
}  // namespace orvane::infra::logging
