#pragma once
// Why a module file (songbook or Bible module) could not be put in place.
#include <string>

namespace orvane::domain {

struct ModuleInstallError {
    enum class Kind {
        AlreadyInstalled,  // the file exists and overwriting was not asked for
        Invalid,           // the validator refused the file; `message` is its text
        Io,                // a file-system step failed; `message` says which
    };
    Kind kind;
    std::string message;

    static ModuleInstallError already_installed() { return {Kind::AlreadyInstalled, {}}; }
    static ModuleInstallError invalid(std::string text) { return {Kind::Invalid, std::move(text)}; }
    static ModuleInstallError io(std::string text) { return {Kind::Io, std::move(text)}; }
};

}  // namespace orvane::domain
