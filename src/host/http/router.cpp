/*
 * Keeps routes as split patterns and answers a request by walking the layers inwards to
 * `dispatch`. The path is matched first and gathers the routes on the winning pattern; the method
 * then picks one of them. `plan` does this match ahead of time, and `handle` can take its result
 * to skip the second match. On a worker thread `dispatch` may set `needs_pool` and return an empty
 * answer in place of running a handler.
 */
#include "host/http/router.hpp"

#include <algorithm>
#include <boost/container/small_vector.hpp>

namespace orvane::host::http {

Router& Router::add(std::vector<std::string> methods, std::string pattern, Handler handler, std::size_t body_limit) {
    routes_.push_back({std::move(methods), split_path(pattern), std::move(handler), body_limit});
    return *this;
}

Router& Router::add_inline(std::vector<std::string> methods, std::string pattern, Handler handler,
                           std::size_t body_limit) {
    routes_.push_back({std::move(methods), split_path(pattern), std::move(handler), body_limit, HandlerMode::Inline, {}});
    return *this;
}

Router& Router::add_async(std::vector<std::string> methods, std::string pattern, TryHandler fast, Handler slow,
                          std::size_t body_limit) {
    routes_.push_back(
        {std::move(methods), split_path(pattern), std::move(slow), body_limit, HandlerMode::Async, std::move(fast)});
    return *this;
}

Router& Router::add_async(std::vector<std::string> methods, std::string pattern, Handler handler,
                          std::size_t body_limit) {
    // The handler is copied here because the next line moves the original into the slow slot. This
    // `fast` always yields an answer, so such a route never asks for the pool.
    TryHandler fast = [handler](HttpRequest& r) -> std::optional<HttpResponse> { return handler(r); };
    return add_async(std::move(methods), std::move(pattern), std::move(fast), std::move(handler), body_limit);
}

// Routes keep their order after the ones already here, and an existing fallback wins over the
// merged one. The merged layers become the outermost and wrap all routes of this router, not just
// those that came with them.
Router& Router::merge(Router other) {
    for (auto& r : other.routes_) routes_.push_back(std::move(r));
    if (other.fallback_ && !fallback_) fallback_ = std::move(other.fallback_);
    for (auto& l : other.layers_) layers_.push_back(std::move(l));
    return *this;
}

Router& Router::fallback(Handler handler) {
    fallback_ = std::move(handler);
    return *this;
}

Router& Router::layer(Layer layer) {
    layers_.push_back(std::move(layer));
    return *this;
}

namespace {
bool is_capture(std::string_view s) { return !s.empty() && s.front() == ':'; }

// "/a/b" -> {"a","b"}; "/a/" -> {"a",""} so a trailing slash never matches "/a". Views into the
// path, without allocating for the depths routes have.
using PathViews = boost::container::small_vector<std::string_view, 12>;

// "/" gives one empty segment, and a path without a leading slash stays whole as a single segment.
// The views point into `path`, which must outlive them.
PathViews split_views(std::string_view path) {
    PathViews out;
    if (path.empty() || path.front() != '/') {
        out.push_back(path);
        return out;
    }
    std::size_t pos = 1;
    while (true) {
        auto next = path.find('/', pos);
        if (next == std::string_view::npos) {
            out.push_back(path.substr(pos));
            break;
        }
        out.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }
    return out;
}
}  // namespace

std::vector<std::string> split_path(std::string_view path) {
    const auto views = split_views(path);
    return {views.begin(), views.end()};
}

namespace {
bool segments_match(const std::vector<std::string>& pattern, const PathViews& path) {
    if (pattern.size() != path.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (is_capture(pattern[i])) {
            // A capture needs some text: "/songs/" does not match "/songs/:id".
            if (path[i].empty()) return false;
        } else if (pattern[i] != path[i]) {
            return false;
        }
    }
    return true;
}

// True when a is the more specific pattern: fixed beats capture at the first difference.
bool more_specific(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Both patterns must have the same length, as `b` is indexed by the size of `a`; this holds
    // because both have matched the same path.
    for (std::size_t i = 0; i < a.size(); ++i) {
        bool ca = is_capture(a[i]), cb = is_capture(b[i]);
        if (ca != cb) return !ca;
    }
    return false;
}

bool serves(const std::vector<std::string>& methods, std::string_view method) {
    for (const auto& m : methods) {
        if (m == method) return true;
        if (method == "HEAD" && m == "GET") return true;
    }
    return false;
}
}  // namespace

// For "/a/b" with the patterns "/a/:x" and "/a/b", the fixed one replaces whatever was gathered,
// in either order of registration. Methods play no part here, so a POST that only "/a/:x" serves
// is answered 405 and does not fall back to the capture.
Router::Match Router::match_path(std::string_view path) const {
    Match best;
    const auto segs = split_views(path);
    const std::vector<std::string>* best_pattern = nullptr;
    for (const auto& r : routes_) {
        if (!segments_match(r.segments, segs)) continue;
        if (best_pattern == nullptr || more_specific(r.segments, *best_pattern)) {
            best_pattern = &r.segments;
            best.clear();
            best.push_back(&r);
        } else if (r.segments == *best_pattern) {
            // The same pattern may be registered several times, for instance once per method; all
            // of them are kept so that `serving` can choose and `refuse_method` can list every
            // method.
            best.push_back(&r);
        } else if (!more_specific(*best_pattern, r.segments)) {
            // Same shape, different capture names: treat as the same path.
            best.push_back(&r);
        }
    }
    return best;
}

// The first registered route wins. A HEAD request therefore goes to a GET route that was added
// before an explicit HEAD route on the same path.
const Router::Route* Router::serving(const Match& match, std::string_view method) const {
    for (const auto* r : match)
        if (serves(r->methods, method)) return r;
    return nullptr;
}

std::size_t Router::body_limit(std::string_view method, std::string_view path) const {
    return plan(method, path).body_limit;
}

// The plan points into `routes_`, so adding or merging routes can leave it dangling; make plans
// once the router is complete. A null route covers both a wrong method and an unknown path, which
// `dispatch` tells apart later.
Router::Plan Router::plan(std::string_view method, std::string_view path) const {
    auto m = match_path(path);
    if (const auto* r = serving(m, method)) return {r->body_limit, r->mode, r};
    return {};
}

HttpResponse Router::refuse_method(const Match& match) const {
    std::vector<std::string> allow;
    for (const auto* r : match)
        for (const auto& meth : r->methods) {
            // Methods are listed once, in order of registration, with HEAD added after GET:
            // separate GET and POST routes give "GET,HEAD,POST".
            if (std::find(allow.begin(), allow.end(), meth) == allow.end()) allow.push_back(meth);
            if (meth == "GET" && std::find(allow.begin(), allow.end(), "HEAD") == allow.end()) allow.push_back("HEAD");
        }
    std::string joined;
    for (const auto& a : allow) joined += (joined.empty() ? "" : ",") + a;
    HttpResponse res;
    res.status = 405;
    res.headers.set("Allow", joined);
    return res;
}

HttpResponse Router::dispatch(HttpRequest& request, const Plan* plan) const {
    const Route* r = nullptr;
    Match m;
    if (plan != nullptr) {
        r = plan->route;
    } else {
        m = match_path(request.path);
        r = serving(m, request.method);
    }
    // A null route counts as blocking too, so the 405 answer and the fallback also wait for the
    // pool.
    if (request.on_worker && (r == nullptr || r->mode == HandlerMode::Blocking)) {
        request.needs_pool = true;
        return {};
    }
    if (r != nullptr) {
        if (std::any_of(r->segments.begin(), r->segments.end(), [](const auto& s) { return is_capture(s); })) {
            const auto segs = split_views(request.path);
            // For "/songs/:id" and the path "/songs/42" this sets `params["id"]` to "42". The
            // segment is stored as it stands in `request.path`, with no decoding here.
            for (std::size_t i = 0; i < r->segments.size() && i < segs.size(); ++i)
                if (is_capture(r->segments[i])) request.params[r->segments[i].substr(1)] = std::string(segs[i]);
        }
        if (r->mode == HandlerMode::Async && request.on_worker) {
            // An empty result means the fast try could not answer. When the request comes back
            // with `on_worker` unset, this block is skipped and the slow handler runs.
            if (auto answer = r->fast(request)) return std::move(*answer);
            request.needs_pool = true;
            return {};
        }
        return r->handler(request);
    }
    // No route serves the method; a plan says nothing about the other routes on the path.
    if (plan != nullptr) m = match_path(request.path);
    // The fallback is reached only when no pattern matches the path, never for a method mismatch.
    if (!m.empty()) return refuse_method(m);
    if (fallback_) return fallback_(request);
    HttpResponse res;
    res.status = 404;
    return res;
}

// The last layer added is the outermost. Each `next` holds only a pointer and a depth, small
// enough for std::function to keep without allocating.
HttpResponse Router::through_layers(HttpRequest& request, const Plan* plan, std::size_t depth) const {
    // With layers A then B, depth 2 runs B, its `next` runs A at depth 1, and depth 0 dispatches.
    // Layers run before `dispatch` can ask for the pool, so a request handed over passes through
    // them twice.
    if (depth == 0) return dispatch(request, plan);
    struct Inner {
        const Router* router;
        const Plan* plan;
    } inner{this, plan};
    // `inner` lives on this stack frame and is captured by reference, so a layer must not keep
    // `next` or call it after returning.
    const Handler next = [&inner, depth](HttpRequest& r) { return inner.router->through_layers(r, inner.plan, depth - 1); };
    return layers_[depth - 1](request, next);
}

HttpResponse Router::handle(HttpRequest& request) const { return through_layers(request, nullptr, layers_.size()); }

HttpResponse Router::handle(HttpRequest& request, const Plan& plan) const {
    return through_layers(request, &plan, layers_.size());
}

}  // namespace orvane::host::http
