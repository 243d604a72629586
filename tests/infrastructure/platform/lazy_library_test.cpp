// The libraries opened on first use: each loads from its soname, and one that is missing or lacks
// a function is a failure that names it, the same on every call.
#include <gtest/gtest.h>

#include <string>

#include "infrastructure/appearance/freetype_library.hpp"
#include "infrastructure/audio/alsa_library.hpp"
#include "infrastructure/audio/player/pv/fftw_library.hpp"
#include "infrastructure/audio/player/render/lame_library.hpp"
#include "infrastructure/recording/sndfile_library.hpp"

namespace orvane::infra {
namespace {

template <class Library>
void expect_loads_once(const char* title, const char* first_function) {
    SCOPED_TRACE(title);
    Library installed;
    auto loaded = installed.api();
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(installed.api()->get(), loaded->get());

    struct Case {
        const char* what;
        const char* soname;
        std::string named;  // appears in the failure text
    };
    const Case cases[] = {
        {"not installed", "liborvane-absent.so.9", "liborvane-absent.so.9"},
        {"loads, but exports none of the functions", "libz.so.1", first_function},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Library library(c.soname);
        auto failed = library.api();
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().rfind(std::string(title) + " could not be loaded: ", 0), 0u) << failed.error();
        EXPECT_NE(failed.error().find(c.named), std::string::npos) << failed.error();
        auto again = library.api();
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), failed.error());
    }
}

TEST(LazyLibrary, EachLibraryLoadsFromItsSonameOrNamesWhatIsMissing) {
    expect_loads_once<recording::SndfileLibrary>("libsndfile", "sf_open");
    expect_loads_once<audio::player::pv::FftwLibrary>("FFTW", "fftw_plan_dft_1d");
    expect_loads_once<audio::player::render::LameLibrary>("LAME", "lame_init");
    expect_loads_once<appearance::FreetypeLibrary>("FreeType", "FT_Init_FreeType");
    expect_loads_once<audio::AlsaLibrary>("ALSA", "snd_strerror");
}

}  // namespace
}  // namespace orvane::infra
