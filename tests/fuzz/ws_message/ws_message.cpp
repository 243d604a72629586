// One WebSocket text frame through the hub's message handling: parsing, the display rule and
// dispatch into the live service (in-memory stores, the real slide builder). Each frame is sent
// by an operator, by a display, and by an operator while the board is on air. Whatever comes
// back is an ERROR object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "application/access/fake_access_ports.hpp"
#include "application/broadcast/broadcast_fakes.hpp"
#include "host/navigation/slide_navigation.hpp"
#include "host/realtime/app_ws_hooks.hpp"
#include "infrastructure/json/json_text.hpp"

namespace {

using namespace orvane;

class SwitchableBoard final : public app::broadcast::BoardGate {
public:
    bool on_air = false;
    bool is_on_air() const override { return on_air; }
};

struct Hub {
    test::BroadcastRig rig;
    std::shared_ptr<app::broadcast::BroadcastService> live;
    std::shared_ptr<SwitchableBoard> board = std::make_shared<SwitchableBoard>();
    std::shared_ptr<host::realtime::AppWsHooks> hooks;
    host::realtime::WsConnection op, display;

    Hub() {
        auto ports = rig.ports();
        ports.navigation = std::make_shared<host::navigation::AppNavigation>(std::make_shared<host::navigation::NoNavigationContent>());
        live = std::make_shared<app::broadcast::BroadcastService>(ports, 200);
        namespace fakes = app::access::testing;
        auto access = std::make_shared<app::access::AccessService>(
            std::make_shared<fakes::FakeClock>(), std::make_shared<fakes::CountingSecrets>(),
            std::make_shared<fakes::MemoryDeviceRepository>(), std::make_shared<fakes::RecordingPublisher>(),
            app::access::SessionMap{}, false);
        hooks = std::make_shared<host::realtime::AppWsHooks>(host::realtime::AppWsDeps{
            access, std::make_shared<host::realtime::ConnectedClients>(), rig.clock, {live, board}});
        op = connect("operator");
        display = connect("display");
    }

    host::realtime::WsConnection connect(const std::string& role) {
        host::realtime::WsAdmission admission;
        admission.accepted = true;
        admission.device_id = "dev-" + role;
        admission.device_name = role;
        admission.role = role;
        admission.ip = "192.168.1.30";
        std::vector<std::string> first;
        auto c = hooks->connect(admission, first);
        c.queue = std::make_shared<host::realtime::OutgoingQueue>();
        return c;
    }

    void send(const host::realtime::WsConnection& c, const std::string& text) {
        hooks->message(c, text);
        while (auto reply = c.queue->try_take()) {
            auto value = infra::json::parse(*reply->text);
            if (!value || !value->is_object() || value->value("type", "") != "ERROR") std::abort();
        }
    }

    // The fakes keep what they saw; forget it so memory stays flat over millions of inputs.
    void forget() {
        rig.journal->clear();
        rig.events->events.clear();
        rig.history->rows.clear();
        live->reset();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Hub hub;
    std::string text(reinterpret_cast<const char*>(data), size);
    hub.board->on_air = false;
    hub.send(hub.op, text);
    hub.send(hub.display, text);
    hub.board->on_air = true;
    hub.send(hub.op, text);
    hub.forget();
    return 0;
}
