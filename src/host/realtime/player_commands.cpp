#include "host/realtime/player_commands.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "domain/shared/text.hpp"
#include "host/realtime/live_messages.hpp"
#include "host/routes/player_routes.hpp"

namespace orvane::host::realtime {

namespace {

using app::media::PlayerAction;
using nlohmann::json;

const json* member(const json& message, const char* key) {
    if (!message.is_object()) return nullptr;
    auto it = message.find(key);
    return it == message.end() ? nullptr : &*it;
}

// The camelCase key when it holds a string, else the snake_case one; an empty string is absent
// and hides the other key.
std::optional<std::string> text_of(const json& message, const char* camel, const char* snake) {
    const json* v = member(message, camel);
    if (!v || !v->is_string()) v = member(message, snake);
    if (!v || !v->is_string()) return std::nullopt;
    auto text = v->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<double> number_of(const json& message, const char* key) {
    const json* v = member(message, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// A JSON integer (no fraction, no exponent); one beyond the signed 64-bit range reads as the
// range's end, so a range check refuses it rather than taking it for an absent key.
std::optional<std::int64_t> integer_of(const json& message, const char* key) {
    const json* v = member(message, key);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
        return u > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    return std::nullopt;
}

}  // namespace

void handle_player_command(const PlayerDispatch& dispatch, const json& message, OutgoingQueue& queue) {
    const json* action_value = member(message, "action");
    const std::string action =
        domain::ascii_lower(action_value && action_value->is_string() ? action_value->get<std::string>() : "");
    auto& media = *dispatch.media;

    if (action == "play") {
        app::media::PlayRequest request{number_of(message, "position"), number_of(message, "volume"),
                                        dispatch.host->settings().audio_directory,
                                        text_of(message, "trackId", "track_id"),
                                        text_of(message, "deviceId", "device_id")};
        (void)routes::play_step(media, request);
        return;
    }

    std::vector<PlayerAction> actions;
    if (action == "set_output_device" || action == "set_device") {
        if (auto id = text_of(message, "deviceId", "device_id")) actions.push_back({PlayerAction::SetDevice{*id}});
    } else if (action == "pause") {
        actions.push_back({PlayerAction::Pause{}});
    } else if (action == "stop") {
        actions.push_back({PlayerAction::Stop{}});
    } else if (action == "seek") {
        if (auto position = number_of(message, "position")) actions.push_back({PlayerAction::Seek{*position}});
    } else if (action == "set_pitch") {
        if (auto semitones = integer_of(message, "pitch")) {
            // Checked at full width: 4294967298 is refused, not played as 2.
            if (auto pitch = domain::media::Pitch::make(*semitones))
                actions.push_back({PlayerAction::SetPitch{pitch->semitones()}});
            else
                refuse_plain(queue, "invalid_pitch_range", "Pitch must be between -6 and +6");
        }
    } else if (action == "set_volume") {
        if (auto volume = number_of(message, "volume"))
            actions.push_back({PlayerAction::SetVolume{domain::media::Volume::make(*volume).value()}});
    }
    // Also an empty list: the unchanged state still goes to every screen.
    (void)routes::control_step(media, actions);
}

}  // namespace orvane::host::realtime
