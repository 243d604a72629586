/*
 * Asks systemctl about the user unit through the given runner and turns its printed answer into
 * the autostart state. Reading and switching both return a text on failure; a switch ends with a
 * fresh read, so its result is what systemd reports and not what was requested. state() folds a
 * failed read into a state without a mechanism.
 */
#include "infrastructure/platform/systemd_autostart.hpp"

#include "domain/shared/text.hpp"
#include "infrastructure/platform/system_runner.hpp"

namespace orvane::infra::platform {

namespace {

using app::host::CommandError;
using domain::host::AutostartState;
using domain::trim_unicode;

std::string run_failure_text(const CommandError& error) {
    if (error.kind == CommandError::Kind::TimedOut) return "systemctl не ответил: " + error.message;
    return "systemctl не запустился: " + error.message;
}

}  // namespace

SystemdAutostart::SystemdAutostart(std::shared_ptr<app::host::CommandRunner> runner) : runner_(std::move(runner)) {}

app::Expected<AutostartState, std::string> SystemdAutostart::read_state() {
    auto output = runner_->run(kSystemctl, {"--user", "is-enabled", kUnitName});
    if (!output) return app::fail(run_failure_text(output.error()));
    // A disabled unit is reported with a non-zero status, so only the printed answer counts.
    std::string_view answer = trim_unicode(output->stdout_text);
    // An empty answer means no state was printed, so the reason is taken from standard error.
    if (answer.empty()) return app::fail("systemctl не ответил: " + std::string(trim_unicode(output->stderr_text)));
    // Another printed word, such as "disabled" or "static", gives a state that is off but still
    // names the mechanism.
    return AutostartState{answer == "enabled" || answer == "enabled-runtime", true, std::string(kMechanism)};
}

AutostartState SystemdAutostart::state() {
    auto read = read_state();
    if (!read) return AutostartState{false, false, std::nullopt};
    return *read;
}

app::Expected<AutostartState, std::string> SystemdAutostart::set(bool enabled) {
    auto output = runner_->run(kSystemctl, {"--user", enabled ? "enable" : "disable", kUnitName});
    if (!output) return app::fail(run_failure_text(output.error()));
    // Here the exit code decides, unlike in read_state.
    if (output->code != 0) {
        std::string_view reason = trim_unicode(output->stderr_text);
        if (reason.empty()) return app::fail("systemctl завершился с кодом " + std::to_string(output->code));
        return app::fail(std::string(reason));
    }
    return read_state();
}

std::shared_ptr<app::host::AutostartSwitch> autostart() {
    return std::make_shared<SystemdAutostart>(std::make_shared<SystemRunner>());
}

}  // namespace orvane::infra::platform
