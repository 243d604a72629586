/*
 * Maps a socket's recording message to one call on the recording service, chosen by its "action"
 * string. Values are read through one helper that treats a wrong JSON type as absent, so defaults
 * apply to both cases. Standard exceptions from the settings, the path lookup or the service end
 * here and do not reach the hub.
 */
#include "host/realtime/recording_commands.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "host/http/http_types.hpp"
#include "infrastructure/recording/recording_store.hpp"

namespace orvane::host::realtime {

namespace {

using nlohmann::json;

// A key counts only when its value is a JSON string.
std::optional<std::string> text_key(const json& message, const char* key) {
    if (!message.is_object()) return std::nullopt;
    auto it = message.find(key);
    // An empty string still counts as present: a trackName of "" is passed on as it is and does
    // not become the default name.
    if (it == message.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

void start(const RecordingDispatch& d, const json& message) {
    domain::recording::StartRequest request;
    request.track_name = text_key(message, "trackName").value_or("New Recording");
    request.service_date = text_key(message, "serviceDate").value_or("2025-02-26");
    request.device_id = text_key(message, "deviceId");
    auto setting = d.host->settings().recordings_directory;
    try {
        // When the directory cannot be worked out from data_dir and the setting, the raw setting
        // is used, so the start is still attempted.
        request.output_dir = infra::recording::recording_output_dir(d.data_dir, setting);
    } catch (const std::exception&) {
        request.output_dir = setting;
    }
    (void)d.recording->start(request);
}

}  // namespace

void handle_recording_command(const RecordingDispatch& d, const json& message) {
    // A missing action becomes an empty string, which matches no branch, so the message does
    // nothing.
    auto action = text_key(message, "action").value_or("");
    // Outcomes are never reported to the sender, failures included.
    try {
        if (http::iequals(action, "START")) {
            start(d, message);
        } else if (http::iequals(action, "STOP")) {
            (void)d.recording->stop();
        } else if (http::iequals(action, "MONITOR_START")) {
            // Without a deviceId the service receives an empty optional; no default device is
            // picked here.
            d.recording->start_monitoring(text_key(message, "deviceId"));
        } else if (http::iequals(action, "MONITOR_STOP")) {
            d.recording->stop_monitoring();
        } else if (http::iequals(action, "SPLIT_TRACK")) {
            (void)d.recording->split(text_key(message, "trackName").value_or("Next Track"));
        }
    } catch (const std::exception&) {
    }
}

}  // namespace orvane::host::realtime
