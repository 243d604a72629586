/*
 * Runs SystemdAutostart against a real child process: a small shell script named systemctl,
 * written into a scratch folder that comes first in PATH. Tests choose what the script prints and
 * how it exits, then compare the returned state or error text. The script also logs its arguments,
 * which lets tests check what ran and in which order. PATH belongs to the whole process, so the
 * fixture saves it before a test and puts it back after.
 */
#include "infrastructure/platform/systemd_autostart.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "infrastructure/platform/system_runner.hpp"
#include "support/scratch_dir.hpp"

namespace orvane::infra::platform {
namespace {

using domain::host::AutostartState;

// A stand-in "systemctl" first on the search path: `is_enabled` answers the is-enabled query,
// `change` answers enable and disable. Every call appends its arguments to calls.log.
class SystemdAutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // Copied before setenv, which may invalidate the pointer from getenv. An unset PATH gives
        // null, from which a std::string must not be built.
        saved_path = path ? path : "";
        ::setenv("PATH", (bin().string() + ":" + saved_path).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", saved_path.c_str(), 1); }

    std::filesystem::path bin() const { return dir.path() / "bin"; }

    void stand_in(const std::string& is_enabled, const std::string& change) {
        // The script switches on $2 because $1 is --user: in `--user is-enabled orvane.service`
        // the second word names the command. Logging comes before the case, so a call that exits
        // with an error is still recorded.
        std::string text = "#!/bin/sh\necho \"$@\" >> '" + (dir.path() / "calls.log").string() +
                           "'\n"
                           "case \"$2\" in\n  is-enabled) " +
                           is_enabled + " ;;\n  *) " + change + " ;;\nesac\n";
        auto file = dir.write("bin/systemctl", text);
        // Without the execute bit the script could not be launched by name.
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }

    // A log that does not exist yet reads as an empty string.
    std::string calls() const {
        std::ifstream in(dir.path() / "calls.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    SystemdAutostart autostart{std::make_shared<SystemRunner>()};
    orvane::testing::ScratchDir dir;
    std::string saved_path;
};

void expect_state(const AutostartState& got, const AutostartState& want, const std::string& name) {
    EXPECT_EQ(got.enabled, want.enabled) << name;
    EXPECT_EQ(got.supported, want.supported) << name;
    EXPECT_EQ(got.mechanism, want.mechanism) << name;
}

const AutostartState kUnsupported{false, false, std::nullopt};

TEST_F(SystemdAutostartTest, StateIsReadFromTheIsEnabledAnswerWhateverTheStatus) {
    struct Case {
        const char* name;
        std::string is_enabled;
        AutostartState state;
    };
    // The printed word decides, not the exit status: "disabled" with status 1 is still a supported
    // answer, and the spaces around "enabled-runtime" are dropped. Nothing on standard output
    // means not supported.
    const std::vector<Case> cases = {
        {"enabled", "echo enabled", {true, true, "systemd-user"}},
        {"enabled at runtime", "echo '  enabled-runtime  '", {true, true, "systemd-user"}},
        {"disabled with status 1", "echo disabled; exit 1", {false, true, "systemd-user"}},
        {"masked", "echo masked; exit 1", {false, true, "systemd-user"}},
        {"no user manager", "echo 'Failed to connect to bus' >&2; exit 1", kUnsupported},
    };
    for (const auto& c : cases) {
        stand_in(c.is_enabled, "exit 0");
        expect_state(autostart.state(), c.state, c.name);
    }
    EXPECT_NE(calls().find("--user is-enabled orvane.service\n"), std::string::npos);
}

TEST_F(SystemdAutostartTest, AnEmptyAnswerReportsTheTrimmedErrorOutput) {
    stand_in("echo '  Failed to connect to bus  ' >&2; exit 1", "exit 0");
    // The same failure makes state() report "not supported"; read_state() keeps the reason.
    auto read = autostart.read_state();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "systemctl не ответил: Failed to connect to bus");
}

TEST_F(SystemdAutostartTest, SwitchingRunsEnableOrDisableThenReadsTheStateAgain) {
    stand_in("echo enabled", "exit 0");
    auto on = autostart.set(true);
    ASSERT_TRUE(on) << on.error();
    expect_state(*on, {true, true, "systemd-user"}, "enable");

    stand_in("echo disabled; exit 1", "exit 0");
    auto off = autostart.set(false);
    ASSERT_TRUE(off) << off.error();
    expect_state(*off, {false, true, "systemd-user"}, "disable");

    // The whole log is compared, so an extra call or a state read before the switch would fail. It
    // spans both halves because stand_in rewrites the script and not the log.
    EXPECT_EQ(calls(),
              "--user enable orvane.service\n--user is-enabled orvane.service\n"
              "--user disable orvane.service\n--user is-enabled orvane.service\n");
}

TEST_F(SystemdAutostartTest, ARefusedSwitchGivesTheErrorOutputOrTheStatus) {
    struct Case {
        const char* name;
        std::string change;
        std::string error;
    };
    // Trimmed error output comes first; if only blanks remain, the exit status is named. In the
    // last row the shell kills itself, so there is no exit status and -1 is reported.
    const std::vector<Case> cases = {
        {"error output", "echo ' Failed to enable unit: Unit file orvane.service does not exist. ' >&2; exit 1",
         "Failed to enable unit: Unit file orvane.service does not exist."},
        {"status only", "echo '   ' >&2; exit 4", "systemctl завершился с кодом 4"},
        {"killed by a signal", "kill -9 $$", "systemctl завершился с кодом -1"},
    };
    for (const auto& c : cases) {
        stand_in("echo enabled", c.change);
        auto result = autostart.set(true);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
}

TEST_F(SystemdAutostartTest, AMissingSystemctlReadsAsNotSupported) {
    ::setenv("PATH", bin().string().c_str(), 1);  // holds no systemctl
    expect_state(autostart.state(), kUnsupported, "state");
    // Unlike state(), a switch must not hide that the program failed to start.
    auto result = autostart.set(true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "systemctl не запустился: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace orvane::infra::platform
