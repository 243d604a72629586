// Shipped modules seeded at start-up, the binary run as a process with ORVANE_SEED_DIR: what is
// copied (content and permission bits), what is kept or skipped, the log record, and a copy
// that fails part-way under a file-size limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>

#include "support/server_process.hpp"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& content, fs::perms perms = fs::perms(0644)) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    fs::permissions(path, perms);
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
    return out;
}

std::string seed_line(std::size_t added, std::size_t existing, const fs::path& data) {
    return " 📦 модули из поставки: добавлено " + std::to_string(added) + ", уже было " + std::to_string(existing) +
           " (папка данных " + data.string() + ")";
}

class SeedTest : public ::testing::Test {
protected:
    // One start and a clean stop; the output of that run.
    std::string run_once(std::map<std::string, std::string> env, std::optional<std::uint64_t> fsize = {}) {
        ServerProcess server(std::move(env), data.path());
        if (fsize) server.limit_file_size(*fsize);
        EXPECT_TRUE(server.start()) << server.output();
        server.signal(SIGTERM);
        EXPECT_EQ(server.wait_exit(), 0) << server.output();
        return server.output();
    }
    std::map<std::string, std::string> with_seed() const { return {{"ORVANE_SEED_DIR", seed.path().string()}}; }

    TempDir seed, data;
};

TEST_F(SeedTest, CopiesWhatIsMissingKeepsWhatIsThereSkipsTheRest) {
    auto bible = seed.path() / "bible_modules";
    write(bible / "a.SQLite3", "module a", fs::perms(0640));
    write(bible / "b.SQLite3", "shipped b");
    write(bible / " spaced.SQLite3", "x");
    write(bible / "co:lon.SQLite3", "x");
    fs::create_directories(bible / "folder.SQLite3");
    fs::create_symlink(bible / "a.SQLite3", bible / "link.SQLite3");
    write(seed.path() / "songbook_modules" / "hymns.sng.sqlite3", "songs", fs::perms(0755));
    write(data.path() / "bible_modules" / "b.SQLite3", "");  // the operator's own, even empty

    auto out = run_once(with_seed());
    EXPECT_NE(out.find(seed_line(2, 1, data.path())), std::string::npos) << out;
    EXPECT_EQ(names(data.path() / "bible_modules"), (std::set<std::string>{"a.SQLite3", "b.SQLite3"}));
    EXPECT_EQ(read(data.path() / "bible_modules" / "a.SQLite3"), "module a");
    EXPECT_EQ(read(data.path() / "bible_modules" / "b.SQLite3"), "");
    EXPECT_EQ(fs::status(data.path() / "bible_modules" / "a.SQLite3").permissions(), fs::perms(0640));
    EXPECT_EQ(read(data.path() / "songbook_modules" / "hymns.sng.sqlite3"), "songs");
    EXPECT_EQ(fs::status(data.path() / "songbook_modules" / "hymns.sng.sqlite3").permissions(), fs::perms(0755));

    // A removed module comes back at the next start; without a seed directory nothing is logged.
    fs::remove(data.path() / "bible_modules" / "a.SQLite3");
    out = run_once(with_seed());
    EXPECT_NE(out.find(seed_line(1, 2, data.path())), std::string::npos) << out;
    out = run_once({});
    EXPECT_EQ(out.find("📦"), std::string::npos) << out;
}

TEST_F(SeedTest, NothingShippedLogsNothing) {
    fs::create_directories(seed.path() / "bible_modules");
    auto out = run_once(with_seed());
    EXPECT_EQ(out.find("📦"), std::string::npos) << out;
}

TEST_F(SeedTest, CopyFailingPartWayLeavesNothingUnderItsName) {
    constexpr std::uint64_t kLimit = 4u << 20;
    write(seed.path() / "bible_modules" / "big.SQLite3", std::string(kLimit + 4096, 'B'));
    write(seed.path() / "bible_modules" / "small.SQLite3", "small");
    auto out = run_once(with_seed(), kLimit);
    EXPECT_NE(out.find(seed_line(1, 0, data.path())), std::string::npos) << out;
    EXPECT_EQ(names(data.path() / "bible_modules"), (std::set<std::string>{"small.SQLite3"}));
    // Without the limit the next start copies it whole.
    out = run_once(with_seed());
    EXPECT_NE(out.find(seed_line(1, 1, data.path())), std::string::npos) << out;
    EXPECT_EQ(fs::file_size(data.path() / "bible_modules" / "big.SQLite3"), kLimit + 4096);
}

}  // namespace
}  // namespace orvane::test
