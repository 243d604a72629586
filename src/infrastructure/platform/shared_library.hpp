#pragma once
// Libraries the server opens when a feature first needs them rather than at start, so that a
// server which never uses the feature does not keep them and all they depend on mapped.
#include <memory>
#include <mutex>
#include <optional>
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

// Writes the error line of a library that could not be loaded.
void log_load_failure(const char* target, const std::string& failure, const char* consequence);

// What a library loaded on first use is called and what its absence means.
struct LazyLibraryNames {
    const char* soname;       // the versioned soname of the binary interface compiled against
    const char* title;        // "libsndfile", in "<title> could not be loaded: <why>"
    const char* log_target;   // the logger's name
    const char* consequence;  // logged after the failure: "takes cannot be written"
};

// Declares the table `Api` of the functions an X-macro `LIST` names, each member typed as the
// function's declaration says, with the names of its library (a LazyLibraryNames), and the
// `resolve` that fills it: every member, or the text naming the first function missing.
#define ORVANE_FUNCTION_TABLE(Api, LIST, ...)                                                \
    struct Api {                                                                             \
        static constexpr ::orvane::infra::platform::LazyLibraryNames kNames{__VA_ARGS__};    \
        LIST(ORVANE_FUNCTION_TABLE_MEMBER)                                                   \
    };                                                                                       \
    std::optional<std::string> resolve(const ::orvane::infra::platform::SharedLibrary& library, Api& api)
#define ORVANE_FUNCTION_TABLE_MEMBER(name) decltype(&::name) name = nullptr;

// Inside a `resolve`: resolves one function into the table, or returns the loader's text.
#define ORVANE_RESOLVE_FUNCTION(name)                                                          \
    if (auto resolved = library.function<decltype(&::name)>(#name)) api.name = *resolved; \
    else return std::move(resolved.error());

// The `resolve` of a table that needs nothing more than its functions.
#define ORVANE_DEFINE_RESOLVE(Api, LIST)                                                              \
    std::optional<std::string> resolve(const ::orvane::infra::platform::SharedLibrary& library, Api& api) { \
        LIST(ORVANE_RESOLVE_FUNCTION)                                                                 \
        return std::nullopt;                                                                          \
    }

// The library of one table, loaded on the first `api` from any thread; every later call has the
// same answer. A failure is "<title> could not be loaded: <loader text>", logged once. The first
// call reads from disk: it belongs where the feature's own file work runs, never on an I/O
// thread. Another soname is for tests.
template <typename Api>
class LazyLibrary {
public:
    explicit LazyLibrary(std::string soname = Api::kNames.soname) : soname_(std::move(soname)) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    app::Expected<std::shared_ptr<const Api>, std::string> api() {
        return table_.get([this]() -> app::Expected<std::shared_ptr<const Api>, std::string> {
            auto loaded = load();
            if (loaded) return loaded;
            auto failure = std::string(Api::kNames.title) + " could not be loaded: " + loaded.error();
            log_load_failure(Api::kNames.log_target, failure, Api::kNames.consequence);
            return app::fail(std::move(failure));
        });
    }

private:
    struct Loaded {
        SharedLibrary library;
        Api api;
    };

    app::Expected<std::shared_ptr<const Api>, std::string> load() const {
        auto library = SharedLibrary::open(soname_);
        if (!library) return app::fail(std::move(library.error()));
        auto loaded = std::make_shared<Loaded>(Loaded{std::move(*library), {}});
        if (auto missing = resolve(loaded->library, loaded->api)) return app::fail(std::move(*missing));
        return std::shared_ptr<const Api>(loaded, &loaded->api);
    }

    std::string soname_;
    LoadOnce<Api> table_;
};

}  // namespace orvane::infra::platform
