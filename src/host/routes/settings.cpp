/*
 * Serves the host settings and applies partial changes to them. A PUT turns the body into a patch,
 * applies it under the caller's role, saves it through the persist hook, lets the player rescan
 * and then answers from the host service's current state. Either hook may be empty and is then
 * skipped. The server's persist hook is built here too and writes the settings together with
 * access's approval rule.
 */
#include "host/routes/settings.hpp"

#include <exception>
#include <optional>
#include <variant>

#include "host/auth/auth.hpp"
#include "host/http/json_body.hpp"

namespace orvane::host::routes {

namespace {

using domain::host::HostSettings;
using domain::host::SettingsPatch;
using http::HttpRequest;
using http::HttpResponse;
using http::Json;
using http::OrderedJson;

// The camelCase key decides whenever it is present, whatever it holds; the snake_case alias is
// read only in its absence. Only a string is taken.
std::optional<std::string> patched_text(const Json& body, const char* key, const char* alias) {
    // With {"defaultTheme": 5, "default_theme": "dark"} the first lookup succeeds, the number is
    // not a string, and the result is nullopt: the alias is not tried.
    auto it = body.find(key);
    if (it == body.end()) it = body.find(alias);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

SettingsPatch patch_from_body(const Json& body) {
    // A body that is an array or a scalar gives an empty patch, not an error; the PUT then goes on
    // to save and rescan as usual.
    if (!body.is_object()) return {};
    // The values are positional, so their order must follow the field order of SettingsPatch.
    return SettingsPatch{
        patched_text(body, "audioDirectory", "audio_directory"),
        patched_text(body, "recordingsDirectory", "recordings_directory"),
        patched_text(body, "defaultTheme", "default_theme"),
        patched_text(body, "outputResolution", "output_resolution"),
        patched_text(body, "bibleRegistryUrl", "bible_registry_url"),
        patched_text(body, "songLinesMode", "song_lines_mode"),
    };
}

// The reply of both routes, in the settings' declared order, with the values as they take effect.
OrderedJson settings_reply(const HostSettings& s) {
    OrderedJson out = OrderedJson::object();
    out["audioDirectory"] = s.audio_directory;
    out["recordingsDirectory"] = s.recordings_directory;
    out["defaultTheme"] = s.default_theme;
    out["outputResolution"] = s.output_resolution;
    out["bibleRegistryUrl"] = s.registry_url();
    out["songLinesMode"] = s.effective_song_lines_mode();
    return out;
}

HttpResponse internal_error(const std::string& message) {
    return http::json_response(500, Json{{"error", "internal_error"}, {"message", message}});
}

// An exception from the hook becomes an ordinary failure value. Were it to escape, the PUT handler
// would skip the rescan and lose its own 500 answer with the reason.
app::Expected<app::Done, std::string> persist(const PersistConfig& write) {
    if (!write) return app::Done{};
    try {
        return write();
    } catch (const std::exception& e) {
        return app::fail(std::string(e.what()));
    }
}

void rescan(const std::function<void()>& rescan_player_tracks) {
    if (!rescan_player_tracks) return;
    try {
        rescan_player_tracks();
    } catch (const std::exception&) {
        // The settings are saved; a player that cannot read its folder shows that itself.
    }
}

}  // namespace

http::Router settings_routes(SettingsDeps deps) {
    auto d = std::make_shared<SettingsDeps>(std::move(deps));
    http::Router router;

    router.add_inline({"GET"}, "/api/v1/settings",
               [d](HttpRequest&) { return http::json_response(200, settings_reply(d->host->settings())); });

    router.add({"PUT"}, "/api/v1/settings", [d](HttpRequest& request) {
        auto body = http::read_json_body(request);
        if (auto* refusal = std::get_if<HttpResponse>(&body)) return std::move(*refusal);
        // A request without a known role counts as an Operator, so it does not gain an admin's
        // right to change directories.
        auto role = auth::caller_role(request).value_or(domain::access::UserRole::Operator);

        auto applied = d->host->apply(patch_from_body(std::get<Json>(body)), role);
        // Returns before the save and the rescan, so a refused patch writes no file.
        if (!applied) return auth::forbidden_response("admin_required");

        auto saved = persist(d->persist);
        // The change is in force either way, so the player follows it before the answer.
        rescan(d->rescan_player_tracks);
        if (!saved) return internal_error("settings changed but not saved: " + saved.error());
        // Reads the settings again instead of echoing the patch, so fields the body left out are
        // in the reply too.
        return http::json_response(200, settings_reply(d->host->settings()));
    });

    return router;
}

PersistConfig persist_config(std::shared_ptr<infra::storage::Storage> storage,
                             std::shared_ptr<app::access::AccessService> access,
                             std::shared_ptr<app::host::HostService> host) {
    // The closure shares ownership of all three services, and it reads the settings and the
    // approval rule on each call, not once when it is built.
    return [storage = std::move(storage), access = std::move(access),
            host = std::move(host)]() -> app::Expected<app::Done, std::string> {
        if (!storage) return app::Done{};
        // The saved config holds both sources, so a write made from the host settings alone would
        // lose the approval rule.
        auto config = domain::host::config_from_settings(host->settings(), access->require_approval());
        auto written = storage->save_config(config);
        if (!written) return app::fail(written.error().message);
        return app::Done{};
    };
}

}  // namespace orvane::host::routes
