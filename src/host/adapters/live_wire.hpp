#pragma once
// Turns the panel's live messages into the live service's records: COMMAND messages into live
// commands, STATE_UPDATE state objects into full state updates, and an appearance configuration
// into the typography of one kind of slide. Anything unreadable counts as absent, except a
// command's required key.
#include <optional>
#include <string_view>

#include "domain/broadcast/live_command.hpp"
#include "domain/broadcast/live_session.hpp"
#include "domain/broadcast/typography.hpp"
#include "host/http/json_body.hpp"

namespace orvane::host::adapters {

using http::Json;

// The command named exactly (upper case) with the message's "payload"; none when the message
// does not fit.
std::optional<domain::broadcast::LiveCommand> live_command(std::string_view name, const Json& message);
// Never fails; a state that is not an object changes nothing.
domain::broadcast::LiveUpdate live_update(const Json& state);
// A slide object as a slide whose payload is the normalised content.
std::optional<domain::broadcast::Slide> parse_slide(const Json& value);
// The typography of the slide's module ("text", "bible" or "songs") in the configuration.
std::optional<domain::broadcast::Typography> typography_for_slide(const Json* slide, const Json* config);
std::optional<domain::broadcast::Typography> typography_from_config(const Json& config, std::string_view module);

}  // namespace orvane::host::adapters
