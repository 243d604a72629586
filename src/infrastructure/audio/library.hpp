#pragma once
// The media player put together once at start-up: the first scan of the media folder and the
// one media service over the output, the track library, the file locator and the renderer.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "application/media/media_service.hpp"
#include "application/shared/domain_event.hpp"
#include "infrastructure/storage/storage.hpp"

namespace orvane::infra::audio {

// With an audio setting (possibly empty: the data directory's "audio"), the initial list is
// the scan of its media folder with "tracks.json" applied; without one it is empty. Publishes
// and plays nothing; never fails.
std::shared_ptr<app::media::MediaService> build_media(const std::filesystem::path& data_dir,
                                                      std::shared_ptr<storage::Storage> storage,
                                                      std::shared_ptr<app::EventPublisher> events,
                                                      const std::optional<std::string>& audio_directory);

}  // namespace orvane::infra::audio
