/*
 * Opens FFmpeg's four libraries at run time and resolves the listed functions into one table of
 * pointers, which callers share. Loading is all or nothing: the first library or function that
 * cannot be found ends it with the loader's text. `FfmpegLibrary::api` runs the load through
 * `table_` and adds the log entry on failure.
 */
#include "infrastructure/audio/ffmpeg_library.hpp"

#include <vector>

extern "C" {
#include <libavutil/macros.h>
}

namespace orvane::infra::audio {

namespace {

// The pointers in `api` are valid only while the libraries are open, so both live in one object.
struct Loaded {
    std::vector<platform::SharedLibrary> libraries;  // in the order of `Index`
    FfmpegApi api;
};

app::Expected<std::shared_ptr<const FfmpegApi>, std::string> load(const FfmpegSonames& sonames) {
    // The function list names its libraries with these words, so their order must match the order
    // of opening below.
    enum Index { avutil, swresample, avcodec, avformat };
    auto loaded = std::make_shared<Loaded>();
    for (const std::string* soname : {&sonames.avutil, &sonames.swresample, &sonames.avcodec, &sonames.avformat}) {
        auto library = platform::SharedLibrary::open(*soname);
        if (!library) return app::fail(std::move(library.error()));
        loaded->libraries.push_back(std::move(*library));
    }
// For `av_free` this looks up "av_free" in `libraries[avutil]`, typed as the header declares it,
// and stores it in `api.av_free`.
#define ORVANE_FFMPEG_RESOLVE(library, name)                                                          \
    if (auto f = loaded->libraries[library].function<decltype(&::name)>(#name)) loaded->api.name = *f; \
    else return app::fail(std::move(f.error()));
    ORVANE_FFMPEG_FUNCTIONS(ORVANE_FFMPEG_RESOLVE)
#undef ORVANE_FFMPEG_RESOLVE
    // FFmpeg writes its own complaints to stderr; the server keeps its log to itself.
    loaded->api.av_log_set_level(AV_LOG_QUIET);
    // The pointer leads to the table but shares ownership of the whole `Loaded`, so the libraries
    // stay open while anyone holds it.
    return std::shared_ptr<const FfmpegApi>(loaded, &loaded->api);
}

}  // namespace

FfmpegSonames compiled_ffmpeg_sonames() {
    // `AV_STRINGIFY` expands the version macro before quoting it, so the number ends up in the
    // name.
    return {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
            "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
            "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
            "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};
}

FfmpegLibrary::FfmpegLibrary() : FfmpegLibrary(compiled_ffmpeg_sonames()) {}

FfmpegLibrary::FfmpegLibrary(FfmpegSonames sonames) : sonames_(std::move(sonames)) {}

app::Expected<std::shared_ptr<const FfmpegApi>, std::string> FfmpegLibrary::api() {
    return table_.get([this]() -> app::Expected<std::shared_ptr<const FfmpegApi>, std::string> {
        auto loaded = load(sonames_);
        if (loaded) return loaded;
        auto failure = "FFmpeg could not be loaded: " + loaded.error();
        platform::log_load_failure("orvane_infrastructure::audio::ffmpeg", failure, "audio files cannot be read");
        return app::fail(std::move(failure));
    });
}

}  // namespace orvane::infra::audio
