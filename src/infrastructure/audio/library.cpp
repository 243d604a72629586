#include "infrastructure/audio/library.hpp"

#include "infrastructure/audio/catalog.hpp"
#include "infrastructure/audio/ffmpeg_library.hpp"
#include "infrastructure/audio/player/engine.hpp"
#include "infrastructure/audio/player/render/pv_pitch_renderer.hpp"
#include "infrastructure/audio/track_files.hpp"
#include "infrastructure/fs/atomic_file.hpp"
#include "infrastructure/storage/data_dirs.hpp"

namespace orvane::infra::audio {

std::shared_ptr<app::media::MediaService> build_media(const std::filesystem::path& data_dir,
                                                      std::shared_ptr<storage::Storage> storage,
                                                      std::shared_ptr<app::EventPublisher> events,
                                                      const std::optional<std::string>& audio_directory) {
    // One loader for the library, the player and the renderer: FFmpeg is mapped at the first
    // audio file any of them opens, not at start.
    auto ffmpeg = std::make_shared<FfmpegLibrary>();
    auto catalog = std::make_shared<OverridingCatalog>(std::move(storage), ffmpeg);
    std::vector<domain::media::Track> tracks;
    if (audio_directory) {
        auto dir = storage::resolve_media_dir(data_dir, *audio_directory, "audio");
        // Uploads killed mid-write leave their short temporaries there.
        fs::remove_short_temporaries(dir);
        tracks = catalog->scan(dir);
    }
    // The sound engine; without a usable device it plays on the virtual clock.
    auto output = std::make_shared<player::AudioPlayerEngine>(std::make_shared<player::AlsaOutputLayer>(), ffmpeg);
    auto renderer =
        std::make_shared<player::render::PvPitchRenderer>(std::make_shared<player::pv::FftPlanner>(), ffmpeg);
    return std::make_shared<app::media::MediaService>(output, catalog, std::make_shared<HostTrackFiles>(data_dir),
                                                      std::move(events), std::move(renderer), std::move(tracks));
}

}  // namespace orvane::infra::audio
