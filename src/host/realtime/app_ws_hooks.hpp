#pragma once
// The features behind the WebSocket hub: registration in the connected-clients registry, the
// first messages, and dispatch of each client message to its service.
#include <memory>

#include "application/access/access_service.hpp"
#include "application/board/board_service.hpp"
#include "application/broadcast/broadcast_service.hpp"
#include "application/shared/clock.hpp"
#include "host/realtime/connected_clients.hpp"
#include "host/dto/live_state.hpp"
#include "host/realtime/live_messages.hpp"
#include "host/realtime/player_commands.hpp"
#include "host/realtime/recording_commands.hpp"
#include "host/realtime/ws_hooks.hpp"

namespace orvane::host::realtime {

struct AppWsDeps {
    std::shared_ptr<app::access::AccessService> access;
    std::shared_ptr<ConnectedClients> clients;
    std::shared_ptr<const app::Clock> clock;
    LiveDispatch live;
    PlayerDispatch player = {};
    RecordingDispatch recording = {};
    // Without it the hub ignores board messages and sends no BOARD_STATE.
    std::shared_ptr<app::board::BoardService> board = {};
    // The publisher's texts of the live state, so that a greeting or a resync of an unchanged
    // state is not written out again for every socket; a fresh one when none is given.
    std::shared_ptr<dto::LiveStateTexts> live_texts = {};
};

class AppWsHooks final : public WsHooks {
public:
    explicit AppWsHooks(AppWsDeps deps) : deps_(std::move(deps)) {
        if (!deps_.live_texts) deps_.live_texts = std::make_shared<dto::LiveStateTexts>();
    }

    WsConnection connect(const WsAdmission& admission, std::vector<std::string>& first_messages) override;
    std::string greeting_state() override;
    std::string fresh_state() override;
    std::string board_state() override;
    void message(const WsConnection& connection, const std::string& text) override;
    void disconnect(const WsConnection& connection) override;

private:
    AppWsDeps deps_;
};

}  // namespace orvane::host::realtime
