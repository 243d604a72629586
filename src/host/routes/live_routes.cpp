#include "host/routes/live_routes.hpp"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "domain/shared/text.hpp"
#include "host/dto/live_state.hpp"
#include "host/dto/slide_content.hpp"
#include "host/routes/uploads.hpp"

namespace orvane::host::routes {

using domain::broadcast::Direction;
using domain::broadcast::LiveCommand;
using http::HttpRequest;
using http::HttpResponse;
using http::Json;

namespace {

constexpr std::string_view kLowerThird =
    R"(<!DOCTYPE html><html><body style="background:transparent;"><div id="lower-third"></div></body></html>)";

// The body of POST /api/v1/control/live.
struct ControlLiveRequest {
    std::string action;
    std::optional<dto::SlideContent> slide;
    std::optional<Json> appearance_config;
};

std::variant<ControlLiveRequest, HttpResponse> read_control_request(const Json& body) {
    ControlLiveRequest req;
    const Json* action = nullptr;
    const Json* slide = nullptr;
    const Json* config = nullptr;
    if (body.is_object()) {
        auto find = [&](const char* key) -> const Json* {
            auto it = body.find(key);
            return it == body.end() || it->is_null() ? nullptr : &*it;
        };
        action = find("action");
        slide = find("slide");
        config = find("appearanceConfig");
        if (!action) return http::unprocessable("missing field `action`");
    } else if (body.is_array()) {
        if (body.size() != 3)
            return http::unprocessable("invalid length " + std::to_string(body.size()) +
                                       ", expected struct ControlLiveRequest with 3 elements");
        action = &body[0];
        if (!body[1].is_null()) slide = &body[1];
        if (!body[2].is_null()) config = &body[2];
    } else {
        return http::unprocessable("invalid type, expected struct ControlLiveRequest");
    }
    if (!action->is_string()) return http::unprocessable("action: invalid type, expected a string");
    req.action = action->get<std::string>();
    if (slide) {
        auto content = dto::SlideContent::read(*slide);
        if (!content) return http::unprocessable("slide: " + content.error());
        req.slide = std::move(*content);
    }
    if (config) req.appearance_config = *config;
    return req;
}

// {"liveState": the live state, "success": true}, around the text the change's STATE_UPDATE
// was made of.
HttpResponse live_answer(const LiveRouteDeps& deps, const domain::broadcast::LiveSnapshot& snapshot) {
    auto state = deps.live_texts->state_text(snapshot);
    return HttpResponse::text(200, R"({"liveState":)" + *state + R"(,"success":true})", "application/json");
}

HttpResponse control_live(const LiveRouteDeps& deps, HttpRequest& request) {
    auto body = http::read_json_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&body)) return std::move(*refused);
    auto read = read_control_request(std::get<Json>(body));
    if (auto* refused = std::get_if<HttpResponse>(&read)) return std::move(*refused);
    auto& req = std::get<ControlLiveRequest>(read);

    if (deps.board->is_on_air())
        return http::json_response(409, Json{{"error", "board_on_air"},
                                             {"message", "The board is on air — turn it off to control the live screen"}});

    const std::string action = unicode_lower(req.action);
    try {
        if (action == "show") {
            domain::broadcast::LiveUpdate update;
            if (req.slide) {
                update.current_slide = domain::broadcast::SlidePatch::set(req.slide->to_slide());
                update.go_live = true;
            }
            if (req.appearance_config) update.appearance_config = dto::raw_of(*req.appearance_config);
            return live_answer(deps, deps.live->update_live(update).value);
        }
        std::optional<LiveCommand> command;
        if (action == "hide") command = LiveCommand{LiveCommand::Hide{}};
        else if (action == "clear") command = LiveCommand{LiveCommand::Clear{}};
        else if (action == "blackout") command = LiveCommand{LiveCommand::Blackout{}};
        else if (action == "next") command = LiveCommand{LiveCommand::Step{Direction::Next}};
        else if (action == "prev") command = LiveCommand{LiveCommand::Step{Direction::Prev}};
        if (!command) return http::json_response(400, Json{{"action", action}, {"error", "unsupported_action"}});

        auto outcome = deps.live->control(std::move(*command));
        if (!outcome) {
            auto error = outcome.error();
            return bad_request(std::string(domain::broadcast::error_code(error)),
                               std::string(domain::broadcast::error_message(error)));
        }
        return live_answer(deps, outcome->value);
    } catch (const std::exception& e) {
        return blocking_task_failed(e.what());
    }
}

// Decodes UTF-8, which the JSON reader has already checked; a stray byte is taken as a code
// point of its own rather than dropped.
std::vector<char32_t> decode_utf8(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(b);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

locale_t utf8_locale() {
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
    auto cps = decode_utf8(text);
    locale_t loc = utf8_locale();
    auto lower = [&](char32_t cp) -> char32_t {
        if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
        if (!loc) return cp;
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc));
    };
    auto is_letter = [&](char32_t cp) { return loc ? iswalpha_l(static_cast<wint_t>(cp), loc) != 0 : false; };
    std::string out;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        char32_t cp = cps[i];
        if (cp == 0x130) {  // capital I with dot lowers to i and a combining dot
            out += "i\xCC\x87";
        } else if (cp == 0x3A3) {  // capital sigma takes its final form at the end of a word
            bool after_letter = i > 0 && is_letter(cps[i - 1]);
            bool before_letter = i + 1 < cps.size() && is_letter(cps[i + 1]);
            domain::append_utf8(out, after_letter && !before_letter ? 0x3C2 : 0x3C3);
        } else {
            domain::append_utf8(out, lower(cp));
        }
    }
    return out;
}

std::string_view lower_third_page() { return kLowerThird; }

HttpResponse blocking_task_failed(const std::string& message) {
    return http::json_response(500, Json{{"error", "blocking_task_failed"}, {"message", message}});
}

namespace {
// The body of the last GET /api/v1/live answer and what it was made from, so that the live
// state is written out once per change, not once per request. Read by every worker thread at
// every request: each thread reads one of several copies, each with its own lock bit and count
// on its own cache line, since one shared atomic pointer had all of them queue for its lock.
class LiveAnswerCache {
public:
    using Key = app::broadcast::BroadcastService::SnapshotKey;

    std::optional<HttpResponse> find(const Key& key) const {
        auto entry = slots_[slot_of_this_thread()].entry.load(std::memory_order_acquire);
        if (!entry || !(entry->key == key)) return std::nullopt;
        return answer(entry->body);
    }
    HttpResponse store(const domain::broadcast::LiveSnapshot& snapshot, const Key& key) {
        const Entry made{key, http::json_response(200, dto::live_state_json(snapshot)).body};
        for (auto& slot : slots_) slot.entry.store(std::make_shared<const Entry>(made), std::memory_order_release);
        return answer(made.body);
    }

private:
    struct Entry {
        Key key;
        std::string body;
    };
    static constexpr std::size_t kSlots = 16;
    struct alignas(64) Slot {
        std::atomic<std::shared_ptr<const Entry>> entry;
    };
    static std::size_t slot_of_this_thread() {
        // Thread ids are aligned addresses: their high bits after a multiplicative mix spread them.
        const auto id = static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> 60) % kSlots;
    }
    static HttpResponse answer(const std::string& body) { return HttpResponse::text(200, body, "application/json"); }
    std::array<Slot, kSlots> slots_;
};
}  // namespace

http::Router live_router(LiveRouteDeps deps) {
    if (!deps.live_texts) deps.live_texts = std::make_shared<dto::LiveStateTexts>();
    http::Router router;
    auto cache = std::make_shared<LiveAnswerCache>();
    // From memory while the state and the next slide are known; the pool works out a next slide
    // that is not, since that may read songs and Bible text.
    router.add_async(
        {"GET"}, "/api/v1/live",
        [deps, cache](HttpRequest&) -> std::optional<HttpResponse> {
            if (auto hit = cache->find(deps.live->snapshot_key())) return hit;
            auto keyed = deps.live->keyed_snapshot(false);
            if (!keyed) return std::nullopt;
            return cache->store(keyed->first, keyed->second);
        },
        [deps, cache](HttpRequest&) {
            auto keyed = deps.live->keyed_snapshot(true);
            return cache->store(keyed->first, keyed->second);
        });
    router.add({"POST"}, "/api/v1/control/live", [deps](HttpRequest& request) { return control_live(deps, request); });
    router.add({"GET"}, "/overlay/lower-third", [](HttpRequest&) {
        return HttpResponse::text(200, std::string(kLowerThird), "text/html; charset=utf-8");
    });
    return router;
}

}  // namespace orvane::host::routes
