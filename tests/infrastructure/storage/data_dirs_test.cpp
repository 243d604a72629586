/*
 * Checks how the data, seed and media folders are chosen from environment variables, the working
 * directory, the system data folder and the folder beside the executable. Without a usable
 * ORVANE_DATA_DIR, data_dir tries server/data, then data, then the system folder if it exists, and
 * then the one beside the executable. Variables and working directory belong to the whole process,
 * so the fixture isolates each test from them and restores them.
 */
#include "infrastructure/storage/data_dirs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::storage {
namespace {

namespace stdfs = std::filesystem;
using test::TempDir;

// Runs each test in an empty working directory with the relevant variables unset, and puts
// both back afterwards.
class DataDirs : public ::testing::Test {
protected:
    // SetUp clears and TearDown restores exactly these, so a variable that a new test sets must be
    // added here or it leaks into later tests.
    static constexpr const char* kVariables[] = {"ORVANE_DATA_DIR", "ORVANE_SEED_DIR", "XDG_DATA_HOME", "HOME"};

    void SetUp() override {
        saved_cwd_ = stdfs::current_path();
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // The text is copied before unsetenv, which may invalidate the pointer from getenv. A
            // null pointer is kept as nullopt, apart from a variable that is set but empty.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        stdfs::current_path(cwd.path());
    }
    void TearDown() override {
        // Members are destroyed after TearDown, so the process has left the temporary directory by
        // then.
        stdfs::current_path(saved_cwd_);
        for (const auto& [name, value] : saved_) {
            // A variable that was absent is removed again; setting it to an empty text would not
            // bring back the same state.
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

    // The working directory during a test, while elsewhere plays the home or system location
    // outside it.
    TempDir cwd;
    TempDir elsewhere;

private:
    stdfs::path saved_cwd_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DataDirs, EnvDirIsTrimmedAndBlankMeansUnset) {
    set("ORVANE_DATA_DIR", "  /nowhere/data \t");
    EXPECT_EQ(env_dir("ORVANE_DATA_DIR"), stdfs::path("/nowhere/data"));
    EXPECT_EQ(data_dir(), stdfs::path("/nowhere/data"));
    set("ORVANE_DATA_DIR", " \xE2\x80\x83 ");
    // Trimming also covers white space beyond ASCII: the value is a three-byte UTF-8 space between
    // two plain ones, so nothing is left and it counts as unset.
    EXPECT_EQ(env_dir("ORVANE_DATA_DIR"), std::nullopt);
    set("ORVANE_DATA_DIR", "/bad\xFF");
    // The byte FF cannot occur in UTF-8, and such a value is dropped whole and not repaired.
    EXPECT_EQ(env_dir("ORVANE_DATA_DIR"), std::nullopt);
}

TEST_F(DataDirs, LocalFoldersComeBeforeTheSystemFolder) {
    set("XDG_DATA_HOME", elsewhere.path().string());
    stdfs::create_directories(elsewhere / "orvane");
    EXPECT_EQ(data_dir(), elsewhere / "orvane");

    test::write_file(cwd / "data", "a regular file counts too");
    // A local folder is returned as a relative path, so it holds only as long as the working
    // directory stays the same.
    EXPECT_EQ(data_dir(), stdfs::path("data"));
    stdfs::create_directories(cwd / "server/data");
    // Both local names exist now, and server/data comes first.
    EXPECT_EQ(data_dir(), stdfs::path("server/data"));
}

TEST_F(DataDirs, SystemFolderFollowsXdgOnlyWhenAbsolute) {
    set("HOME", elsewhere.path().string());
    set("XDG_DATA_HOME", "relative/share");
    // A relative XDG_DATA_HOME is ignored and HOME decides. The function only names the folder,
    // which does not exist here.
    EXPECT_EQ(system_data_dir(), elsewhere / ".local/share/orvane");
    set("XDG_DATA_HOME", "");
    EXPECT_EQ(system_data_dir(), elsewhere / ".local/share/orvane");
    ::unsetenv("HOME");
    // XDG_DATA_HOME is still empty and HOME is gone, so there is nothing left to build a path
    // from.
    EXPECT_EQ(system_data_dir(), std::nullopt);
}

TEST_F(DataDirs, SystemFolderMustAlreadyExist) {
    set("HOME", elsewhere.path().string());
    auto exe_data = executable_sibling_dir("data");
    ASSERT_TRUE(exe_data);
    // The system folder under HOME has not been created yet, so the choice passes on to the folder
    // beside the executable.
    EXPECT_EQ(data_dir(), *exe_data);
    EXPECT_TRUE(exe_data->is_absolute());
    EXPECT_TRUE(stdfs::is_directory(*exe_data));

    stdfs::create_directories(elsewhere / ".local/share/orvane");
    EXPECT_EQ(data_dir(), elsewhere / ".local/share/orvane");
}

TEST_F(DataDirs, SeedDirPassesOverAnEnvironmentValueThatIsNoFolder) {
    set("XDG_DATA_HOME", elsewhere.path().string());
    stdfs::create_directories(elsewhere / "orvane/seed");
    set("ORVANE_SEED_DIR", (cwd / "missing").string());
    auto beside_exe = executable_sibling_dir("seed");
    // A seed folder may or may not lie beside the test executable, and it would come before the
    // system one, so the expected path is worked out at run time.
    auto expected = beside_exe && stdfs::is_directory(*beside_exe) ? *beside_exe : elsewhere / "orvane/seed";
    EXPECT_EQ(seed_dir(), expected);

    stdfs::create_directories(cwd / "seed-here");
    set("ORVANE_SEED_DIR", " " + (cwd / "seed-here").string() + " ");
    // Once the folder exists the variable wins over both fallbacks, with the spaces around its
    // value trimmed.
    EXPECT_EQ(seed_dir(), cwd / "seed-here");
}

TEST_F(DataDirs, MediaDirResolution) {
    auto data = cwd / "data-root";
    auto absolute = (elsewhere / "music").string();
    // A regular file under a configured name: it cannot serve as a folder, so that case falls back
    // to the default.
    test::write_file(cwd / "a-file", "");
    struct Case {
        std::string configured;
        stdfs::path expected;
    };
    // Blank values and those that start with a letter, a colon and a slash of either kind give the
    // default folder. "C:" has no slash after the colon and is taken as an ordinary relative name.
    const std::vector<Case> cases = {
        {"", data / "audio"},
        {"   ", data / "audio"},
        {"D:\\Music", data / "audio"},
        {"c:/x", data / "audio"},
        {" d:/x", data / "audio"},  // trimmed before the drive-letter test
        {"  " + absolute + " ", absolute},
        {"relative/tracks", "relative/tracks"},
        {"a-file", data / "audio"},
        {"C:", "C:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve_media_dir(data, c.configured, "audio"), c.expected) << "configured: " << c.configured;
        // The test itself makes neither relative/tracks nor "C:", so finding them here shows that
        // resolving a folder also creates it.
        EXPECT_TRUE(stdfs::is_directory(c.expected)) << c.expected;
    }
}

TEST_F(DataDirs, DefaultMediaDirsFillOnlyBlankOrDriveLetterValues) {
    auto data = cwd / "root";
    struct Case {
        std::string stored;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", (data / "audio").string()},
        {" \t", (data / "audio").string()},
        {"E:\\Songs", (data / "audio").string()},
        {" E:\\Songs", " E:\\Songs"},  // not trimmed here, unlike resolve_media_dir
        {" /srv/music ", " /srv/music "},
    };
    for (const auto& c : cases) {
        std::string audio = c.stored, recordings = "";
        // Both strings are changed in place. The second starts empty each time and must get its
        // default whatever the first one holds.
        resolve_default_media_dirs(data, audio, recordings);
        EXPECT_EQ(audio, c.expected) << "stored: " << c.stored;
        EXPECT_EQ(recordings, (data / "recordings").string());
    }
    // A value that is kept is left alone as text, and no folder is made for it.
    EXPECT_FALSE(stdfs::exists("/srv/music "));
}

TEST_F(DataDirs, DefaultMediaDirTextReplacesInvalidUtf8) {
    auto data = cwd / "bad\xFF";
    std::string audio, recordings = "/kept";
    resolve_default_media_dirs(data, audio, recordings);
    // EF BF BD is the UTF-8 form of the replacement character U+FFFD, which takes the place of the
    // invalid byte FF.
    EXPECT_EQ(audio, (cwd / "bad\xEF\xBF\xBD/audio").string());
    EXPECT_EQ(recordings, "/kept");
    // The folder itself is made under the path with the raw byte; only the text is altered.
    EXPECT_TRUE(stdfs::is_directory(data / "audio"));
}

}  // namespace
}  // namespace orvane::infra::storage
