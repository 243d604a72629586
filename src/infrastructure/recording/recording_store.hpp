#pragma once
// The take list in "recordings.json" of the data directory, and where take files go.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "application/recording/ports.hpp"
#include "infrastructure/storage/storage.hpp"

namespace orvane::infra::recording {

using domain::recording::RecordingTrack;

// One entry of "recordings.json": an object by its keys, or an array of the ten values in the
// order id, serviceDate, name, fullName, duration, inPoint, outPoint, isTrimmed, audioUrl,
// peaks. None when a required key is missing or has the wrong type.
std::optional<RecordingTrack> track_from_json(const nlohmann::json& entry);
// The object form, keys in alphabetical order, "audioUrl" only when the take has one.
nlohmann::json track_to_json(const RecordingTrack& track);

class StorageRecordingStore final : public app::recording::RecordingStore {
public:
    explicit StorageRecordingStore(std::shared_ptr<storage::Storage> storage) : storage_(std::move(storage)) {}

    // Entries that cannot be read are skipped; a missing or damaged file is an empty list.
    std::vector<RecordingTrack> load() override;
    bool save(const std::vector<RecordingTrack>& tracks) override;

private:
    std::shared_ptr<storage::Storage> storage_;
};

// The folder a recording started over the WebSocket is written into: the one the recording
// routes read, the recordings setting resolved as every media folder is (created when missing;
// "recordings" in the data directory when blank or unusable).
std::filesystem::path recording_output_dir(const std::filesystem::path& data_dir, const std::string& setting);

// The file name in the folder when nothing is there, else "{stem}-2.{ext}", "-3", ... up to
// 9999, then the stem with a random UUID. The extension of numbered names is "wav" when the
// name has none.
std::filesystem::path unique_recording_path(const std::filesystem::path& dir, const std::string& file_name);

}  // namespace orvane::infra::recording
