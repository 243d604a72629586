/*
 * Checks that a file is written through a temporary beside its target, so that a failure keeps the
 * old content and leaves no stray file. replace_file does the whole job in one call, while the
 * AtomicFile tests take it in steps: create, write, finish, then a commit or none. The steps
 * return an error code, so ASSERT_FALSE on them means success.
 */
#include "infrastructure/fs/atomic_file.hpp"

#include <gtest/gtest.h>

#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::fs {
namespace {

using test::entries;
using test::read_file;
using test::TempDir;
using test::write_file;

TEST(ReplaceFile, CreatesTheFolderAndReplacesTheOldContent) {
    TempDir dir;
    auto target = dir / "nested/deeper/file.json";
    ASSERT_FALSE(replace_file(target, "first"));
    ASSERT_FALSE(replace_file(target, "second"));
    EXPECT_EQ(read_file(target), "second");
    EXPECT_EQ(entries(target.parent_path()), std::set<std::string>{"file.json"});
}

TEST(ReplaceFile, FailedRenameKeepsTheTargetAndLeavesNoTemporary) {
    TempDir dir;
    auto target = dir / "busy";
    // A regular file cannot be renamed over a directory, so the failure comes at the last step,
    // when the temporary already exists.
    std::filesystem::create_directories(target / "inside");
    write_file(target / "inside/keep", "kept");

    auto ec = replace_file(target, "new");
    EXPECT_TRUE(ec);
    EXPECT_EQ(read_file(target / "inside/keep"), "kept");
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"busy"});
}

TEST(ReplaceFile, ParentThatIsAFileFails) {
    TempDir dir;
    write_file(dir / "plain", "x");
    // The parent is a regular file, so no folder can be made there.
    EXPECT_TRUE(replace_file(dir / "plain/child.json", "{}"));
    EXPECT_EQ(read_file(dir / "plain"), "x");
}

TEST(AtomicFile, UncommittedTemporaryIsRemoved) {
    TempDir dir;
    write_file(dir / "target", "old");
    {
        auto file = AtomicFile::create(dir / "target");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->temp_path().parent_path(), dir.path());
        ASSERT_FALSE(file->write("new"));
        ASSERT_FALSE(file->finish());
        // The old target and the finished temporary, side by side until the block ends.
        EXPECT_EQ(entries(dir.path()).size(), 2u);
    }
    // Leaving the block destroyed the uncommitted file object, and its temporary went with it.
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"target"});
    EXPECT_EQ(read_file(dir / "target"), "old");
}

TEST(AtomicFile, TwoWritersOfOneTargetGetDistinctTemporaries) {
    TempDir dir;
    auto a = AtomicFile::create(dir / "t");
    auto b = AtomicFile::create(dir / "t");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->temp_path(), b->temp_path());
}

TEST(AtomicFile, CommitIfAbsentKeepsAnExistingTarget) {
    TempDir dir;
    write_file(dir / "t", "theirs");
    auto file = AtomicFile::create(dir / "t");
    ASSERT_TRUE(file);
    ASSERT_FALSE(file->write("mine"));
    ASSERT_FALSE(file->finish());
    // Unlike a replacing commit, this one reports the existing target as an error and leaves its
    // content.
    EXPECT_EQ(file->commit_if_absent(), std::errc::file_exists);
    EXPECT_EQ(read_file(dir / "t"), "theirs");
}

TEST(AtomicFile, ModeIsReducedByTheUmask) {
    TempDir dir;
    ASSERT_FALSE(replace_file(dir / "shared", "x"));
    ASSERT_FALSE(replace_file(dir / "private", "x", kPrivateFileMode));
    // The expected bits follow the umask of the test process: 022, for example, clears the write
    // bits of group and others.
    EXPECT_EQ(test::permission_bits(dir / "shared"), kSharedFileMode & ~test::current_umask());
    EXPECT_EQ(test::permission_bits(dir / "private"), kPrivateFileMode & ~test::current_umask());
}

}  // namespace
}  // namespace orvane::infra::fs
