#include "infrastructure/audio/track_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "domain/media/track.hpp"
#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::audio {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::read_file;
using test::TempDir;
using test::write_file;

std::string read_fd(int fd) {
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(out.size()))) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

TEST(TrackFiles, ResolveAndDestinationOfNamesThatClimb) {
    TempDir data;
    HostTrackFiles files(data.path());
    write_file(data / "x.mp3", "x");
    EXPECT_EQ(files.resolve(data.path().string(), "x.mp3"), data / "x.mp3");
    EXPECT_EQ(files.resolve(data.path().string(), "../x.mp3").filename(), "invalid-track-name");
    EXPECT_EQ(files.resolve(data.path().string(), "absent.mp3").filename(), "absent.mp3");  // may not exist
    EXPECT_EQ(files.destination("", "../x.mp3"),
              data / "audio" / ("invalid-" + domain::media::stable_track_id("../x.mp3")));
    EXPECT_EQ(files.destination("", "new.mp3"), data / "audio" / "new.mp3");
    EXPECT_TRUE(fs::is_directory(data / "audio"));
}

TEST(TrackFiles, StoreReplacesTheFileWholeWithoutTouchingWhatReadersOrLinksHold) {
    TempDir data, elsewhere;
    HostTrackFiles files(data.path());
    const auto media = data / "audio";
    ASSERT_FALSE(files.store("", "hymn.mp3", "old content"));
    int reader = ::open((media / "hymn.mp3").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_FALSE(files.store("", "hymn.mp3", std::string(3 << 20, 'n')));  // several write chunks
    EXPECT_EQ(read_fd(reader), "old content");  // the open file is the old one, whole
    ::close(reader);
    EXPECT_EQ(fs::file_size(media / "hymn.mp3"), 3u << 20);

    // A link in the target's place is replaced; what it points to stays as it was.
    write_file(elsewhere / "settings.json", "{}");
    fs::create_symlink(elsewhere / "settings.json", media / "linked.mp3");
    ASSERT_FALSE(files.store("", "linked.mp3", "audio"));
    EXPECT_EQ(read_file(elsewhere / "settings.json"), "{}");
    EXPECT_FALSE(fs::is_symlink(media / "linked.mp3"));
    // The longest name an upload may have still leaves room for the temporary's name.
    const std::string longest = std::string(251, 'n') + ".mp3";
    ASSERT_FALSE(files.store("", longest, "x"));
    EXPECT_EQ(entries(media), (std::set<std::string>{"hymn.mp3", "linked.mp3", longest}));  // no temporary left
}

TEST(TrackFiles, AFailedStoreKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir data;
    HostTrackFiles files(data.path());
    const auto media = data / "audio";
    ASSERT_FALSE(files.store("", "hymn.mp3", "old content"));
    fs::create_directories(media / "folder.mp3");

    // A target that is a folder cannot be replaced.
    auto failed = files.store("", "folder.mp3", "new");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(fs::is_directory(media / "folder.mp3"));

    // A write that fails half-way: files of this process may not grow past 64 KiB for a moment.
    struct rlimit old_limit {};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    failed = files.store("", "hymn.mp3", std::string(1 << 20, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->find("os error"), std::string::npos) << *failed;
    EXPECT_EQ(read_file(media / "hymn.mp3"), "old content");
    EXPECT_EQ(entries(media), (std::set<std::string>{"folder.mp3", "hymn.mp3"}));
}

}  // namespace
}  // namespace orvane::infra::audio
