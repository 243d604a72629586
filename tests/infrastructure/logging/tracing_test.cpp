/*
 * Checks the logging start-up from its small helpers to the installed pipeline. The helper tests
 * cover the log path, the colour choice and reading environment text. The pipeline tests set
 * environment variables, call init_tracing, log through named loggers and compare what reached the
 * console with what reached the file. The environment and the loggers belong to the whole process,
 * so ScopedEnv restores the variables and each run installs the pipeline anew.
 */
#include "infrastructure/logging/tracing.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

#include <spdlog/spdlog.h>

#include "test_files.hpp"

namespace orvane::infra::logging {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
public:
    ~ScopedEnv() {
        // A variable that was unset before must be removed again, since setting it to "" would
        // leave it present.
        for (const auto& [name, old] : saved_) {
            if (old) setenv(name.c_str(), old->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, std::optional<std::string> value) {
        // Only the first change of a name is saved; a later one would store the test's own value
        // as the old one.
        if (!saved_.count(name)) {
            const char* old = getenv(name.c_str());
            // Copied into a string at once, because the pointer from getenv may become invalid
            // when the variable is changed.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(TracingTest, LogFileLiesInTheLogsFolderAndIsNotCreated) {
    test::TempDir tmp;
    EXPECT_EQ(log_file(tmp.path()), tmp.path() / "logs" / "server.log");
    EXPECT_FALSE(fs::exists(tmp.path() / "logs"));
}

TEST(TracingTest, ColoursAreOffOnlyForANonEmptyNoColor) {
    struct Case {
        std::optional<std::string_view> no_color;
        bool colours;
    };
    // Only emptiness counts, not the meaning of the text: "0" turns colours off just as "1" does.
    for (const auto& c : {Case{std::nullopt, true}, Case{"", true}, Case{"1", false}, Case{"0", false}}) {
        EXPECT_EQ(colours_enabled(c.no_color), c.colours) << c.no_color.value_or("<unset>");
    }
}

TEST(TracingTest, EnvironmentTextMustBeUtf8) {
    struct Case {
        std::optional<std::string> value;
        bool readable;
    };
    // An unset variable and one with malformed text both come back as no value, whereas an empty
    // one is readable and gives an empty string.
    const Case cases[] = {
        {std::nullopt, false},  {"plain", true},       {"", true},          {"caf\xc3\xa9", true},
        {"\xf0\x9f\x8e\xb5", true}, {"\xff", false},   {"\xc3", false},     {"\xc0\xaf", false},
        {"\xed\xa0\x80", false}, {"\xf4\x90\x80\x80", false},
    };
    ScopedEnv env;
    for (const auto& c : cases) {
        env.set("ORVANE_LOG_TEST_VALUE", c.value);
        auto got = env_text("ORVANE_LOG_TEST_VALUE");
        EXPECT_EQ(got.has_value(), c.readable) << c.value.value_or("<unset>");
        if (got && c.value) {
            EXPECT_EQ(*got, *c.value);
        }
    }
}

TEST(TracingTest, LoggersWorkBeforeThePipelineExists) {
    auto early = logger("orvane_server::early");
    // The same name must return the same logger object, not a second one.
    EXPECT_EQ(early, logger("orvane_server::early"));
    early->info("dropped or written, never a crash");
}

class PipelineTest : public ::testing::Test {
protected:
    struct Output {
        std::string console;
        std::string file;
    };

    // Installs the pipeline under the given environment, runs `records` and collects both outputs.
    Output run(std::optional<std::string> filter, std::optional<std::string> no_color,
               const std::function<void()>& records) {
        // The variables are set before init_tracing because each run expects the pipeline to
        // follow them.
        env.set(kLogFilterVariable, std::move(filter));
        env.set("NO_COLOR", std::move(no_color));
        init_tracing(log_file(tmp.path()));
        // Capturing starts after the installation, so the console text covers just the period in
        // which records runs. It must be ended by GetCapturedStdout before the next capture
        // starts.
        testing::internal::CaptureStdout();
        records();
        Output out;
        out.console = testing::internal::GetCapturedStdout();
        // Read while the pipeline is still installed, so the records must have reached the file
        // without a shutdown.
        out.file = test::read_file(log_file(tmp.path()));
        return out;
    }

    ScopedEnv env;
    test::TempDir tmp;
};

TEST_F(PipelineTest, DefaultFilterPassesTheHostLayerToBothOutputs) {
    // Taken before run installs the pipeline; its record must still reach the new outputs and obey
    // the new filter.
    auto taken_early = logger("orvane_server::taken_early");
    auto out = run(std::nullopt, std::nullopt, [&] {
        logger("orvane_server::startup")->info("listening on {}", 4949);
        logger("orvane_http")->warn("slow request");
        taken_early->info("from a logger taken before start-up");
        spdlog::info("through the default logger");
        logger("orvane_server::ws")->debug("below info");
        logger("orvane_infrastructure::audio")->warn("audio engine warning");
    });

    // Expects six fractional digits, a Z for UTC, and the level padded to five characters, hence
    // two spaces after info.
    const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z info  orvane_server::startup: listening on 4949)");
    EXPECT_TRUE(std::regex_search(out.file, line)) << out.file;
    EXPECT_NE(out.file.find("orvane_http: slow request\n"), std::string::npos);
    EXPECT_NE(out.file.find("orvane_server::taken_early: from a logger taken before start-up\n"), std::string::npos);
    // spdlog's default logger has no target of its own here and must appear as orvane_server.
    EXPECT_NE(out.file.find("orvane_server: through the default logger\n"), std::string::npos);
    EXPECT_EQ(out.file.find("below info"), std::string::npos);
    EXPECT_EQ(out.file.find("audio engine warning"), std::string::npos);
    // Six records are logged; the debug one and the audio warning are filtered out, which leaves
    // four lines.
    EXPECT_EQ(std::count(out.file.begin(), out.file.end(), '\n'), 4);
    EXPECT_NE(out.console.find("listening on 4949"), std::string::npos);
    EXPECT_EQ(out.console.find("audio engine warning"), std::string::npos);
}

TEST_F(PipelineTest, FilterVariableNamesOtherLayers) {
    struct Case {
        std::optional<std::string> filter;
        bool audio_shown;
        bool host_shown;
    };
    // A single named directive silences the host layer, as nothing else covers it. In the second
    // row the audio warning lies below error and is dropped, and in the third one bad directive
    // brings back the default filter, which hides audio.
    const Case cases[] = {
        {"orvane_infrastructure::audio=warn", true, false},
        {"info,orvane_infrastructure::audio=error", false, true},
        {"orvane_infrastructure::audio=warn,nonsense", false, true},
        {"", false, true},
    };
    for (const auto& c : cases) {
        // The log appends to an existing file, so without this a row could find the records of the
        // row before.
        fs::remove_all(tmp.path() / "logs");
        auto out = run(c.filter, "1", [] {
            logger("orvane_infrastructure::audio")->warn("underrun");
            logger("orvane_server::ws")->info("socket open");
        });
        EXPECT_EQ(out.file.find("underrun") != std::string::npos, c.audio_shown) << *c.filter;
        EXPECT_EQ(out.file.find("socket open") != std::string::npos, c.host_shown) << *c.filter;
    }
}

TEST_F(PipelineTest, NoColorTurnsOffConsoleColoursAndTheFileHasNone) {
    struct Case {
        std::optional<std::string> no_color;
        bool coloured;
    };
    for (const auto& c : {Case{std::nullopt, true}, Case{"", true}, Case{"yes", false}}) {
        fs::remove_all(tmp.path() / "logs");
        auto out = run(std::nullopt, c.no_color, [] { logger("orvane_server::startup")->warn("ready"); });
        // ESC followed by [ begins a terminal colour sequence. The next check also requires target
        // and message to stand together, with no such sequence between them.
        EXPECT_EQ(out.console.find("\x1b[") != std::string::npos, c.coloured) << c.no_color.value_or("<unset>");
        EXPECT_NE(out.console.find("orvane_server::startup: ready"), std::string::npos);
        EXPECT_EQ(out.file.find('\x1b'), std::string::npos);
        EXPECT_NE(out.file.find("orvane_server::startup: ready"), std::string::npos);
    }
}

TEST_F(PipelineTest, WithoutALogFileRecordsStillReachTheConsole) {
    std::ofstream(tmp.path() / "logs").flush();  // the folder cannot be created
    auto out = run(std::nullopt, "1", [] { logger("orvane_server::startup")->info("console only"); });
    EXPECT_NE(out.console.find("orvane_server::startup: console only"), std::string::npos);
    // read_file returns an empty string when the file cannot be opened, so this holds although the
    // path does not exist.
    EXPECT_TRUE(out.file.empty());
}

}  // namespace
}  // namespace orvane::infra::logging
