/*
 * Builds the server's object graph at start-up and connects it to the HTTP routes and WebSocket
 * handlers. compose opens the storage and creates the services in dependency order into one
 * AppContext; create_app then hands those services to the routers, and ws_deps hands them to the
 * socket side. Services send their events through one publisher that is given two channels. A
 * shared content revision links plans, songs and scripture to the live service, which republishes
 * when the revision's change hook runs. The test-endpoints flag, read once in compose, picks the
 * starting data and whether the reset route exists.
 */
#include "host/composition/compose.hpp"

#include <cstdlib>
#include <string_view>

#include "host/adapters/liturgy_plan_slides.hpp"
#include "host/adapters/board_gate.hpp"
#include "host/adapters/scripture_bible_text.hpp"
#include "host/adapters/recording.hpp"
#include "host/adapters/restored_live_state.hpp"
#include "host/adapters/storage_adapters.hpp"
#include "host/auth/auth.hpp"
#include "host/client/client_files.hpp"
#include "host/composition/build_appearance.hpp"
#include "host/composition/content_revision.hpp"
#include "host/navigation/slide_navigation.hpp"
#include "host/realtime/app_ws_hooks.hpp"
#include "host/realtime/ws_event_publisher.hpp"
#include "host/routes/admin_clients.hpp"
#include "host/routes/appearance_routes.hpp"
#include "host/routes/bible_routes.hpp"
#include "host/routes/fs_list.hpp"
#include "host/routes/live_routes.hpp"
#include "host/routes/player_routes.hpp"
#include "host/routes/plans_routes.hpp"
#include "host/routes/recording_routes.hpp"
#include "host/routes/server_runtime.hpp"
#include "host/routes/settings.hpp"
#include "host/routes/songs_routes.hpp"
#include "host/routes/system_routes.hpp"
#include "host/routes/test_reset.hpp"
#include "host/routes/text_slides_routes.hpp"
#include "host/routes/ws_route.hpp"
#include "host/runtime/supervision.hpp"
#include "infrastructure/access/device_store.hpp"
#include "infrastructure/access/random_secrets.hpp"
#include "infrastructure/audio/library.hpp"
#include "infrastructure/broadcast/storage_history_repository.hpp"
#include "infrastructure/broadcast/storage_live_state_repository.hpp"
#include "infrastructure/fs/install_file.hpp"
#include "infrastructure/host/resolved_settings.hpp"
#include "infrastructure/host/system_directory_browser.hpp"
#include "infrastructure/platform/systemd_autostart.hpp"
#include "infrastructure/shared/system_clock.hpp"
#include "infrastructure/scripture/file_module_store.hpp"
#include "infrastructure/scripture/zip_module_archive.hpp"
#include "infrastructure/songbook/wiring.hpp"

namespace orvane::host::composition {

namespace {
// The live service's limit of history entries kept in memory and in the database.
constexpr std::size_t kHistoryKept = 200;
// How often the player's shown position advances while a track plays.
constexpr std::chrono::milliseconds kPlayerTick{500};
// The board channel's texts in bytes: a burst of changes to a full board would otherwise keep
// 512 whole-board states (up to 17 MiB each) alive. A screen behind it gets a fresh BOARD_STATE.
constexpr std::size_t kBoardChannelBytes = 32u << 20;
}

// Compared exactly and with case, so "TRUE" or "1 " leaves the test endpoints off, as does an
// unset variable.
bool test_endpoints_enabled() {
    const char* v = std::getenv("ORVANE_TEST_ENDPOINTS");
    if (!v) return false;
    std::string_view s(v);
    return s == "1" || s == "on" || s == "yes" || s == "true";
}

app::Expected<std::shared_ptr<AppContext>, std::string> compose(const ComposeInput& input) {
    auto opened = infra::storage::Storage::open(input.data_dir);
    // The one failure reported as a value; it comes before any service is built, so nothing has to
    // be undone.
    if (!opened) return app::fail(opened.error().message);

    auto ctx = std::make_shared<AppContext>();
    // Set early because build_appearance and build_fonts read the directory from the context, not
    // from the input.
    ctx->data_dir = input.data_dir;
    ctx->scheduler = input.scheduler;
    ctx->storage = opened.value();
    ctx->test_endpoints_enabled = test_endpoints_enabled();
    // With no stored configuration the defaults of ServerConfig apply. The approval rule, the
    // audio directory and the host settings all start from this one copy.
    auto config = ctx->storage->load_config().value_or(domain::host::ServerConfig{});

    ctx->events = std::make_shared<realtime::BroadcastChannel>(128);
    // Limited by bytes as well as by count: 512 texts of 17 MiB would come to 8704 MiB, against a
    // cap of 32 MiB, or 33554432 bytes.
    ctx->board_events = std::make_shared<realtime::BroadcastChannel>(512, kBoardChannelBytes);
    ctx->live_texts = std::make_shared<dto::LiveStateTexts>();
    // Shares live_texts with the live routes and the socket side, and is made before the board,
    // plans, live, access and media services, which all take it.
    auto publisher = std::make_shared<realtime::WsEventPublisher>(ctx->events, ctx->board_events, ctx->live_texts);
    // First of all services, so the board starts empty on every start.
    ctx->board = std::make_shared<app::board::BoardService>(publisher);
    ctx->board_gate = std::make_shared<adapters::BoardServiceGate>(ctx->board);
    auto clock = std::make_shared<infra::SystemClock>();
    ctx->clock = clock;

    // One object goes to the plans, songbook, scripture and live services; with separate ones, a
    // content change would not reach the hook registered below.
    auto revision = std::make_shared<HostContentRevision>();
    ctx->plans = AppContext::build_liturgy(ctx->storage, publisher, revision, ctx->test_endpoints_enabled);
    // What a killed install left behind; nothing installs before the server is composed.
    for (const char* folder : {infra::songbook::kCollectionsFolder, infra::scripture::kModulesFolder})
        infra::fs::remove_install_leftovers(ctx->data_dir / folder);
    ctx->install_slots = std::make_shared<app::InstallSlots>();
    ctx->songbook = infra::songbook::build_songbook(ctx->data_dir, revision,
                                                    std::make_shared<infra::scripture::ZipModuleArchive>());
    ctx->scripture = infra::scripture::build_service(ctx->data_dir, revision);
    ctx->registry = std::make_shared<adapters::RegistryClient>(std::make_shared<infra::net::HttpFetcher>(), input.registry);
    auto content = std::make_shared<navigation::ContextNavigationContent>(ctx->songbook,
                                                                          std::make_shared<adapters::ScriptureBibleText>(ctx->scripture));

    auto broadcast_files = std::make_shared<adapters::StorageBroadcastFiles>(ctx->storage);
    // Values are matched to the ports by position, so their order here must follow the declaration
    // of BroadcastPorts.
    app::broadcast::BroadcastPorts ports{
        clock,
        std::make_shared<adapters::TypographyRestoringLiveState>(
            std::make_shared<infra::broadcast::StorageLiveStateRepository>(broadcast_files)),
        std::make_shared<infra::broadcast::StorageHistoryRepository>(broadcast_files),
        std::make_shared<adapters::LiturgyPlanSlides>(ctx->plans),
        std::make_shared<navigation::AppNavigation>(content),
        publisher,
        revision,
    };
    ctx->live = std::make_shared<app::broadcast::BroadcastService>(std::move(ports), kHistoryKept);
    // The hook holds the live service weakly: the two would otherwise keep each other alive.
    revision->on_change([weak = std::weak_ptr(ctx->live)] {
        // lock() gives null once the live service is gone, and the hook then does nothing;
        // otherwise it holds the service for the length of the call.
        if (auto live = weak.lock()) live->republish();
    });

    // The same tokens feed the device repository and the first sessions here, and create_app uses
    // them again for the test reset, so a reset works from the same set as the start.
    ctx->fixture_tokens = infra::access::fixture_tokens_from_env();
    auto devices = std::make_shared<infra::access::StorageDeviceRepository>(
        std::make_shared<adapters::StorageDeviceFiles>(ctx->storage),
        infra::access::withheld_fixture_tokens(ctx->test_endpoints_enabled, ctx->fixture_tokens));
    ctx->access = std::make_shared<app::access::AccessService>(
        clock, std::make_shared<infra::access::RandomSecrets>(), devices, publisher,
        infra::access::initial_sessions(ctx->test_endpoints_enabled, ctx->fixture_tokens), config.require_approval);
    ctx->media = infra::audio::build_media(ctx->data_dir, ctx->storage, publisher, config.audio_directory);

    // Takes the events channel directly, not the publisher. The starting tracks are given just in
    // test mode; otherwise the list is empty.
    ctx->recording = adapters::build_recording(
        ctx->storage, std::make_shared<infra::SystemClock>(), ctx->events,
        ctx->test_endpoints_enabled ? domain::recording::initial_recording_tracks()
                                    : std::vector<domain::recording::RecordingTrack>{},
        {ctx->test_endpoints_enabled});

    ctx->clients = std::make_shared<realtime::ConnectedClients>();
    build_appearance(*ctx);
    build_fonts(*ctx);
    ctx->host = std::make_shared<app::host::HostService>(std::make_shared<infra::host::SystemDirectoryBrowser>(),
                                                         infra::host::resolved_settings(config, ctx->data_dir));
    ctx->shutdown = std::make_shared<runtime::Shutdown>();
    ctx->autostart = infra::platform::autostart();
    ctx->supervised = runtime::is_supervised();
    // Without a scheduler no ticker is made and player_ticker stays null. create_app dereferences
    // the scheduler, so a context meant for routes needs one. At 500 ms the interval comes to two
    // ticks a second.
    if (ctx->scheduler) ctx->player_ticker = app::media::spawn_player_ticker(ctx->media, *ctx->scheduler, kPlayerTick);
    return ctx;
}

// Expects a context filled by compose. Some handlers capture the context itself, so the router
// keeps it alive, and storing the router in the context would make the two hold each other.
std::shared_ptr<http::Router> create_app(const std::shared_ptr<AppContext>& context) {
    auto app = std::make_shared<http::Router>();
    auto ctx = context;

    routes::SystemRouteDeps system{ctx->access, ctx->clients, ctx->server_id, ctx->display_name, ctx->version};
    // Read on each call because bound_port is 0 until the listener's port is stored; a number
    // copied here would miss it.
    system.listening_port = [ctx] { return ctx->bound_port.load(); };
    app->merge(routes::system_routes(system));
    routes::add_admin_client_routes(
        *app, {ctx->clients, [access = ctx->access](const std::string& device_id,
                                                    const std::optional<std::string>& name,
                                                    const std::optional<std::string>& monitor) {
                   std::optional<domain::access::MonitorType> type;
                   if (monitor) type = domain::access::parse_monitor_type(*monitor);
                   access->assign_monitor(device_id, name, type);
               }});
    app->merge(routes::live_router({ctx->live, ctx->board_gate, ctx->live_texts}));
    // The plans router also carries the history routes.
    app->merge(routes::plans_router({ctx->plans, [ctx] { return ctx->active_plan(); }, {ctx->live}}));
    app->merge(routes::fs_list_routes({ctx->host}));
    const routes::PlayerRouteDeps player{ctx->media, ctx->host, ctx->storage, ctx->data_dir};
    auto persist = routes::persist_config(ctx->storage, ctx->access, ctx->host);
    // Copies the dependencies, as the local ends with this function, and works out the media
    // folder on each call instead of fixing it here.
    auto rescan_player_tracks = [player] { player.media->rescan(routes::player_media_dir(player)); };
    app->merge(routes::settings_routes({ctx->host, persist, rescan_player_tracks}));
    app->merge(routes::text_slides_router({ctx->live}));
    // Both routers must get the same install_slots, directly and inside these dependencies, or the
    // limit on installs at once would be counted in separate pools.
    const routes::RegistryRouteDeps registry{ctx->host, ctx->registry, ctx->install_slots, ctx->scheduler};
    app->merge(routes::songs_router({ctx->songbook, ctx->live, ctx->install_slots, registry}));
    app->merge(routes::bible_router({ctx->scripture, ctx->live, ctx->install_slots, registry}));
    app->merge(routes::asset_router({ctx->appearance, ctx->fonts}));
    app->merge(routes::player_router(player));
    app->merge(routes::recording_router({ctx->recording, ctx->host, ctx->clock, ctx->data_dir}));
    // The last callback asks for the recording state at the time of the call; a value read here
    // would go out of date.
    app->merge(routes::server_runtime_routes(
        {ctx->shutdown, *ctx->scheduler, ctx->autostart, ctx->supervised, ctx->data_dir,
         [recording = ctx->recording] { return recording->session().is_recording; }}));
    routes::add_ws_route(*app, {ctx->access});
    if (ctx->test_endpoints_enabled) {
        routes::ResetDeps reset;
        reset.player = [media = ctx->media] { media->reset(); };
        reset.storage_wipe = [storage = ctx->storage] { storage->wipe(); };
        reset.live = [live = ctx->live] { live->reset(); };
        reset.board = [board = ctx->board] { board->reset(); };
        // The seeds are worked out once, here, and copied into the step, so each reset starts from
        // the same plans.
        reset.plans = [plans = ctx->plans, seeds = ctx->reset_plans()] { plans->reset(seeds); };
        reset.recording = [recording = ctx->recording] {
            recording->reset(domain::recording::initial_recording_tracks());
        };
        reset.host_settings = routes::reset_host_settings_step(ctx->host, ctx->data_dir);
        reset.backgrounds = reset_backgrounds_step(ctx->appearance);
        reset.fonts = reset_fonts_step(ctx->fonts);
        reset.access = routes::reset_access_step(
            ctx->access, infra::access::initial_sessions(ctx->test_endpoints_enabled, ctx->fixture_tokens));
        reset.persist_config = persist;
        routes::add_test_reset_route(*app, std::move(reset));
    }

    app->fallback([](http::HttpRequest& req) { return client::serve_client(req); });
    // The layer added last is the outermost, so CORS wraps authentication. In the other order a
    // preflight to a non-public path, which carries no token, would be refused, and a 401 would
    // lack the CORS headers.
    app->layer(auth::auth_middleware(ctx->access));
    app->layer(auth::cors_layer());
    return app;
}

// Hands the sockets the same ConnectedClients, board gate and live_texts objects the HTTP routes
// use, so a change made on one side is seen on the other.
realtime::AppWsDeps ws_deps(const AppContext& ctx) {
    realtime::AppWsDeps deps{ctx.access, ctx.clients, ctx.clock, {ctx.live, ctx.board_gate}};
    deps.player = {ctx.media, ctx.host};
    deps.recording = {ctx.recording, ctx.host, ctx.data_dir};
    deps.board = ctx.board;
    deps.live_texts = ctx.live_texts;
    return deps;
}

}  // namespace orvane::host::composition
