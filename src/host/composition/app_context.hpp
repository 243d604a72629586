#pragma once
// The one shared state handed to every HTTP and WebSocket handler. Built once at start-up and
// never changed afterwards; each service guards its own state.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "application/access/access_service.hpp"
#include "application/appearance/appearance_service.hpp"
#include "application/appearance/font_service.hpp"
#include "application/board/board_service.hpp"
#include "application/broadcast/broadcast_service.hpp"
#include "application/broadcast/ports.hpp"
#include "application/host/autostart_switch.hpp"
#include "application/host/host_service.hpp"
#include "application/liturgy/liturgy_service.hpp"
#include "application/media/media_service.hpp"
#include "application/media/ticker.hpp"
#include "application/recording/recording_service.hpp"
#include "application/shared/clock.hpp"
#include "application/shared/content_revision.hpp"
#include "application/shared/domain_event.hpp"
#include "application/shared/scheduler.hpp"
#include "application/scripture/scripture_service.hpp"
#include "application/shared/install_slots.hpp"
#include "application/songbook/songbook_service.hpp"
#include "host/adapters/scripture/registry_client.hpp"
#include "host/dto/live_state.hpp"
#include "host/realtime/broadcast_channel.hpp"
#include "host/realtime/connected_clients.hpp"
#include "host/runtime/shutdown.hpp"
#include "infrastructure/access/fixture_sessions.hpp"
#include "infrastructure/storage/storage.hpp"

namespace orvane::host::composition {

struct AppContext {
    std::string server_id = "srv-test-main";
    std::string display_name = "Церковный Сервер «Орван»";
    std::string version = "1.3.0";

    std::shared_ptr<app::access::AccessService> access;
    std::shared_ptr<realtime::ConnectedClients> clients;
    std::shared_ptr<app::songbook::SongbookService> songbook;
    // The one limit on module installs at once, shared by every upload and download of modules.
    std::shared_ptr<app::InstallSlots> install_slots;
    std::shared_ptr<app::scripture::ScriptureService> scripture;
    // Reads the module registry and downloads modules for both registry routes.
    std::shared_ptr<const adapters::RegistryClient> registry;
    std::shared_ptr<app::broadcast::BroadcastService> live;
    std::shared_ptr<app::liturgy::LiturgyService> plans;
    std::shared_ptr<app::board::BoardService> board;
    std::shared_ptr<const app::broadcast::BoardGate> board_gate;  // the board, as live control asks it
    std::shared_ptr<app::host::HostService> host;
    std::shared_ptr<app::media::MediaService> media;
    std::shared_ptr<app::media::PlayerTicker> player_ticker;  // started once, after composition
    std::shared_ptr<app::recording::RecordingService> recording;
    std::shared_ptr<app::appearance::AppearanceService> appearance;
    std::shared_ptr<app::appearance::FontService> fonts;
    // Message texts for every connected socket: events (128) and the drawing board (512).
    std::shared_ptr<realtime::BroadcastChannel> events;
    std::shared_ptr<realtime::BroadcastChannel> board_events;
    std::shared_ptr<dto::LiveStateTexts> live_texts;  // shared by the publisher and the live routes
    std::shared_ptr<runtime::Shutdown> shutdown;
    std::shared_ptr<app::host::AutostartSwitch> autostart;
    std::shared_ptr<infra::storage::Storage> storage;
    bool supervised = false;
    bool test_endpoints_enabled = false;

    std::filesystem::path data_dir;  // chosen once at start-up
    app::Scheduler* scheduler = nullptr;  // the runtime's timers; outlives the context
    std::shared_ptr<const app::Clock> clock;
    infra::access::FixtureTokens fixture_tokens;  // read once; the test reset restores them
    // The port the listener bound, for answers that name this server's address.
    std::atomic<std::uint16_t> bound_port{0};

    // The plans service over the stored plans; in test mode an empty store starts with the demo
    // plan. Built before the live service, which reads the active plan through it.
    static std::shared_ptr<app::liturgy::LiturgyService> build_liturgy(
        std::shared_ptr<infra::storage::Storage> storage, std::shared_ptr<app::EventPublisher> events,
        std::shared_ptr<app::ContentRevision> revision, bool test_endpoints);
    // The plans the test reset leaves: the demo plan in test mode, else none.
    std::vector<domain::liturgy::ServicePlan> reset_plans() const;
    // The active plan (the current-plan route); a call that throws is made once more.
    std::optional<domain::liturgy::ServicePlan> active_plan() const;
};

// ORVANE_TEST_ENDPOINTS is exactly "1", "on", "yes" or "true".
bool test_endpoints_enabled();

struct ComposeInput {
    std::filesystem::path data_dir;
    app::Scheduler* scheduler = nullptr;
    adapters::RegistrySetup registry;  // the built-in roots and limits unless a test sets its own
};

}  // namespace orvane::host::composition
