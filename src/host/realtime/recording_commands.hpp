#pragma once
// RECORDING_COMMAND from a socket: START, STOP, MONITOR_START, MONITOR_STOP and SPLIT_TRACK
// (any ASCII case). Never answered: clients see the outcome in the level reports.
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "application/host/host_service.hpp"
#include "application/recording/recording_service.hpp"

namespace orvane::host::realtime {

struct RecordingDispatch {
    std::shared_ptr<app::recording::RecordingService> recording;
    std::shared_ptr<app::host::HostService> host;  // the recordings directory setting
    std::filesystem::path data_dir;
};

// Runs the command's service call and returns when it has finished; call it on the blocking pool.
void handle_recording_command(const RecordingDispatch& dispatch, const nlohmann::json& message);

}  // namespace orvane::host::realtime
