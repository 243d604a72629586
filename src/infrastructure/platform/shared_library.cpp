/*
 * Wraps the dynamic loader in a move-only handle that is closed by whichever object holds it last;
 * failures come back as the loader's text.
 */
#include "infrastructure/platform/shared_library.hpp"

#include <dlfcn.h>

#include <utility>

#include "infrastructure/logging/tracing.hpp"

namespace orvane::infra::platform {

namespace {

std::string loader_failure() {
    // dlerror clears the pending error as it returns it, so it is read once per failure.
    const char* text = ::dlerror();
    return text ? text : "unknown loader failure";
}

}  // namespace

app::Expected<SharedLibrary, std::string> SharedLibrary::open(const std::string& soname) {
    // RTLD_NOW binds undefined functions here, so a missing one fails the open and not some later
    // call.
    void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) return app::fail(loader_failure());
    return SharedLibrary(handle);
}

// The source is left with a null handle, which its destructor skips.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_) ::dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SharedLibrary::~SharedLibrary() {
    if (handle_) ::dlclose(handle_);
}

app::Expected<void*, std::string> SharedLibrary::symbol(const char* name) const {
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address) return app::fail(loader_failure());
    return address;
}

void log_load_failure(const char* target, const std::string& failure, const char* consequence) {
    logging::logger(target)->error("{}; {}", failure, consequence);
}

}  // namespace orvane::infra::platform
