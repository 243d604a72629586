/*
 * Turns a socket's live messages into calls on the broadcast service and its failures into ERROR
 * texts on that socket's queue. A command passes the board gate, then the parser, then the
 * service, and the first stage that refuses it ends the work. Refusals are logged with the client
 * label, and once a command has parsed, with a description of it too. State updates take a shorter
 * path with neither gate nor reply.
 */
#include "host/realtime/live_messages.hpp"

#include <spdlog/spdlog.h>

#include "domain/shared/overloaded.hpp"
#include "host/adapters/live_wire.hpp"
#include "infrastructure/logging/tracing.hpp"

namespace orvane::host::realtime {

namespace bc = domain::broadcast;

namespace {
std::shared_ptr<spdlog::logger> live_log() { return infra::logging::logger("orvane_server::ws::live"); }

std::string placement(bool live) { return live ? "в эфир" : "в предпросмотр"; }

using domain::Overloaded;
}  // namespace

bool display_may_send(std::string_view kind, const Json& message) {
    if (kind == "HEARTBEAT" || kind == "PING" || kind == "PONG") return true;
    // A COMMAND is judged by its "command" string, compared exactly: "NEXT" passes, while "next",
    // a missing key or a number is refused.
    if (kind != "COMMAND" || !message.is_object()) return false;
    auto it = message.find("command");
    if (it == message.end() || !it->is_string()) return false;
    auto& cmd = it->get_ref<const std::string&>();
    return cmd == "NEXT" || cmd == "PREV";
}

void refuse(OutgoingQueue& queue, std::string_view code, std::string_view message, std::string_view command,
            const std::optional<std::string>& msg_id) {
    Json reply = {{"command", command}, {"error", code}, {"message", message}, {"type", "ERROR"}};
    if (msg_id) reply["msgId"] = *msg_id;
    // The replace handler turns invalid UTF-8 into replacement characters, where the default
    // handler would throw out of the refusal itself. The result of the put is ignored, so a full
    // or closed queue loses the reply and the caller is not told.
    queue.try_put_text(reply.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void refuse_plain(OutgoingQueue& queue, std::string_view code, std::string_view message) {
    Json reply = {{"error", code}, {"message", message}, {"type", "ERROR"}};
    queue.try_put_text(reply.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Builds the text used in the log lines. There is no catch-all lambda, so a new command
// alternative does not compile until it gets its own line here.
std::string describe(const bc::LiveCommand& command) {
    return std::visit(
        Overloaded{
            [](const bc::LiveCommand::ShowSong& c) {
                // Absent ids are written out as words: song 12 with no collection or part,
                // sub_index 0 and live false gives "песня 12 (сборник любой, часть вся, пара 0) (в
                // предпросмотр)".
                return "песня " + c.target.song_id + " (сборник " + c.target.collection_id.value_or("любой") +
                       ", часть " + c.target.part_id.value_or("вся") + ", пара " + std::to_string(c.sub_index) +
                       ") (" + placement(c.live) + ")";
            },
            [](const bc::LiveCommand::ShowVerse& c) {
                return "стих " + c.target.book_code + " " + std::to_string(c.target.chapter) + ":" +
                       std::to_string(c.target.verse) + " (" + placement(c.live) + ")";
            },
            [](const bc::LiveCommand::Show& c) { return "Show { slide: " + c.slide.id + " }"; },
            [](const bc::LiveCommand::ShowText& c) {
                return "ShowText { title: " + c.title + ", live: " + (c.live ? "true" : "false") + " }";
            },
            [](const bc::LiveCommand::Resume&) { return std::string("Resume"); },
            [](const bc::LiveCommand::Hide&) { return std::string("Hide"); },
            [](const bc::LiveCommand::Clear&) { return std::string("Clear"); },
            [](const bc::LiveCommand::ClearTextToggle&) { return std::string("ClearTextToggle"); },
            [](const bc::LiveCommand::Blackout&) { return std::string("Blackout"); },
            [](const bc::LiveCommand::BlackoutToggle&) { return std::string("BlackoutToggle"); },
            [](const bc::LiveCommand::Step& c) {
                return std::string("Step { direction: ") + (c.direction == bc::Direction::Next ? "Next" : "Prev") + " }";
            },
        },
        command.value);
}

void handle_live_command(const LiveDispatch& dispatch, const Json& message, OutgoingQueue& queue,
                         const std::string& log_label) {
    // A missing or non-string command stays empty and still goes on to the gate and the parser;
    // the refusals echo it as it is.
    std::string command;
    if (auto it = message.find("command"); it != message.end() && it->is_string()) command = it->get<std::string>();
    // Echoed only when the sender gave a string, so a numeric msgId is left out of the ERROR.
    std::optional<std::string> msg_id;
    if (auto it = message.find("msgId"); it != message.end() && it->is_string()) msg_id = it->get<std::string>();

    // Tested before parsing, so while the board is on air even a malformed command is answered
    // board_on_air, not invalid_command. A null board means there is no gate; dispatch.live has no
    // such check and must be set.
    if (dispatch.board && dispatch.board->is_on_air()) {
        live_log()->warn("команда отклонена: board_on_air — доска в эфире (клиент {}, команда \"{}\")", log_label,
                         command);
        refuse(queue, "board_on_air", "The board is on air — turn it off to control the live screen", command, msg_id);
        return;
    }
    auto parsed = adapters::live_command(command, message);
    if (!parsed) {
        live_log()->warn("команда отклонена: invalid_command — тело не разобралось (клиент {}, команда \"{}\")",
                         log_label, command);
        refuse(queue, "invalid_command", "The command body does not match the contract", command, msg_id);
        return;
    }
    // Only a song or a verse has its failed result logged and answered. For the other commands a
    // failed result is dropped silently, though an exception is still answered whatever the
    // command.
    const bool reports = std::holds_alternative<bc::LiveCommand::ShowSong>(parsed->value) ||
                         std::holds_alternative<bc::LiveCommand::ShowVerse>(parsed->value);
    // Taken before the command is moved into control, because both log lines below need its
    // contents afterwards.
    auto description = describe(*parsed);
    try {
        auto result = dispatch.live->control(std::move(*parsed));
        if (!result && reports) {
            auto code = bc::error_code(result.error());
            auto text = bc::error_message(result.error());
            live_log()->warn("показ отклонён: {} — {} (клиент {}, команда {}, {})", code, text, log_label, command,
                             description);
            refuse(queue, code, text, command, msg_id);
        }
    } catch (const std::exception& e) {
        live_log()->warn("команда не выполнена: command_failed — {} (клиент {}, команда {}, {})", e.what(), log_label,
                         command, description);
        // The sender gets a fixed text; the exception's own message goes only to the log.
        refuse(queue, "command_failed", "The command failed on the server", command, msg_id);
    }
}

void handle_state_update(const LiveDispatch& dispatch, const Json& message) {
    auto it = message.find("state");
    if (it == message.end()) return;
    // Covers the conversion of the state as well as the update, so a malformed state is dropped
    // like a failing service call.
    try {
        dispatch.live->update_live(adapters::live_update(*it));
    } catch (const std::exception&) {
        // A full update that fails is not answered.
    }
}

}  // namespace orvane::host::realtime
