#pragma once
// Libraries the server opens when a feature first needs them rather than at start, so that a
// server which never uses the feature does not keep them and all they depend on mapped.
#include <memory>
#include <mutex>
#include <string>

#include "application/shared/expected.hpp"

namespace orvane::infra::platform {

// One shared object, opened by its versioned soname. Closing the handle leaves the code mapped
// (RTLD_NODELETE): a library may still be called from its own threads or exit handlers.
class SharedLibrary {
public:
    // The failure is the loader's text.
    static app::Expected<SharedLibrary, std::string> open(const std::string& soname);

    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    ~SharedLibrary();

    // The exported function, typed as its declaration says, or the loader's text. The library
    // and its own dependencies are searched.
    template <typename Function>
    app::Expected<Function, std::string> function(const char* name) const {
        auto address = symbol(name);
        if (!address) return app::fail(std::move(address.error()));
        return reinterpret_cast<Function>(*address);
    }

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    app::Expected<void*, std::string> symbol(const char* name) const;
    void* handle_ = nullptr;
};

// A table of functions loaded once, on the first `get` from any thread; every later call has
// the same answer. The table stays valid for as long as someone holds it.
template <typename Table>
class LoadOnce {
public:
    using Loaded = app::Expected<std::shared_ptr<const Table>, std::string>;

    template <typename Load>
    Loaded get(Load&& load) {
        std::call_once(once_, [&] {
            auto loaded = load();
            if (loaded) table_ = std::move(*loaded);
            else failure_ = std::move(loaded.error());
        });
        if (table_) return table_;
        return app::fail(failure_);
    }

private:
    std::once_flag once_;
    std::shared_ptr<const Table> table_;
    std::string failure_;
};

}  // namespace orvane::infra::platform
