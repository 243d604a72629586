/*
 * Runs real shell scripts and programs through SystemRunner and checks what comes back: both
 * output texts and the exit code, or an error saying why there is no result. The fixture writes
 * each script into a scratch folder and passes its path to run. A non-zero exit still counts as a
 * result; the errors tested are a program that cannot start and one that exceeds the time limit.
 */
#include "infrastructure/platform/system_runner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/scratch_dir.hpp"

namespace orvane::infra::platform {
namespace {

using app::host::CommandError;

class SystemRunnerTest : public ::testing::Test {
protected:
    // Every call overwrites the same script.sh, so a script must have finished before the next is
    // made. The execute permission is needed because the path is run directly and the system picks
    // the shell from the first line.
    std::string script(const std::string& body) {
        auto path = dir.write("script.sh", "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    }
    orvane::testing::ScratchDir dir;
};

TEST_F(SystemRunnerTest, CollectsBothOutputsTheStatusAndTheArguments) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> args;
        std::string out, err;
        int code;
    };
    const std::string r = "\xEF\xBF\xBD";
    // An exit status lies between 0 and 255, so -1 cannot be confused with one. The row with cat
    // would hang if the program inherited an open terminal as its input.
    const std::vector<Case> cases = {
        {"arguments passed without a shell", "printf '%s|' \"$@\"", {"a b", "$HOME", "*"}, "a b|$HOME|*|", "", 0},
        {"status and standard error", "echo oops >&2; exit 3", {}, "", "oops\n", 3},
        {"standard input is empty", "cat; echo done", {}, "done\n", "", 0},
        {"environment inherited", "printf %s \"$ORVANE_RUNNER_PROBE\"", {}, "probe value", "", 0},
        {"invalid UTF-8 replaced", "printf 'a\\377b'; printf '\\303' >&2", {}, "a" + r + "b", r, 0},
        {"a signal reads as -1", "kill -9 $$", {}, "", "", -1},
    };
    ::setenv("ORVANE_RUNNER_PROBE", "probe value", 1);
    SystemRunner runner;
    for (const auto& c : cases) {
        auto out = runner.run(script(c.body), c.args);
        ASSERT_TRUE(out) << c.name << ": " << out.error().message;
        EXPECT_EQ(out->stdout_text, c.out) << c.name;
        EXPECT_EQ(out->stderr_text, c.err) << c.name;
        EXPECT_EQ(out->code, c.code) << c.name;
    }
    ::unsetenv("ORVANE_RUNNER_PROBE");
}

// Both amounts exceed the 64 KiB that a Linux pipe holds by default, so the script can finish only
// if its output is drained while it runs.
TEST_F(SystemRunnerTest, OutputsLargerThanAPipeAreReadInFull) {
    // Both streams at once: reading one to its end first would deadlock on the other.
    auto out = SystemRunner().run(script("head -c 300000 /dev/zero | tr '\\0' a; head -c 200000 /dev/zero | tr '\\0' b >&2"), {});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->stdout_text, std::string(300000, 'a'));
    EXPECT_EQ(out->stderr_text, std::string(200000, 'b'));
}

TEST_F(SystemRunnerTest, AProgramThatCannotStartIsAnError) {
    auto out = SystemRunner().run("orvane-no-such-program", {});
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind, CommandError::Kind::NotStarted);
    EXPECT_EQ(out.error().message, "No such file or directory (os error 2)");
}

// Gone, or a zombie waiting for whoever inherited it.
bool process_ended(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    // No readable entry under /proc means the process no longer exists.
    if (!std::getline(stat, line)) return true;
    // The program name stands in parentheses and may itself contain one, so the last is searched
    // for. In "123 (sleep) Z 1" the state letter is two characters after it.
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST_F(SystemRunnerTest, AHungProgramIsKilledAtTheTimeLimitWithWhatItStarted) {
    auto pid_file = dir.path() / "sleeper.pid";
    auto started = std::chrono::steady_clock::now();
    // The script starts a 30-second sleep in the background, records its pid and waits, so both
    // the shell and its child are alive when the 300 ms run out.
    auto out = SystemRunner(std::chrono::milliseconds(300))
                   .run(script("sleep 30 & echo $! > '" + pid_file.string() + "'; wait"), {});
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind, CommandError::Kind::TimedOut);
    EXPECT_EQ(out.error().message, "timed out after 300 ms");
    // Far below the 30 seconds of the sleep, so run cannot have waited for it to end, yet wide
    // enough for a slow machine.
    EXPECT_LT(took, std::chrono::seconds(5));

    std::string sleeper;
    std::ifstream(pid_file) >> sleeper;
    ASSERT_FALSE(sleeper.empty());
    bool ended = false;
    // A killed process may take a moment to disappear, so this polls up to 100 times, 20 ms apart,
    // about 2 seconds in all.
    for (int i = 0; i < 100 && !(ended = process_ended(sleeper)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ended) << "the program's own child outlived the time-out";
}

}  // namespace
}  // namespace orvane::infra::platform
