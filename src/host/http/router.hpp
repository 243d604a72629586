#pragma once
// Routes by path first, then by method: the best-matching path decides, and a method it does
// not serve is answered 405 with Allow. Fixed segments win over ":name" captures at the same
// position. Layers wrap routes and fallback alike; the last layer added is the outermost.
//
// A handler registered with `add` may block (files, SQLite, devices): the server runs it, with
// the layers, on the pool for blocking work. `add_inline` handlers only read memory and answer
// on the worker thread that read the request. `add_async` handlers try to answer there and,
// when they cannot without blocking, hand the request to the pool, where `slow` answers it.
// The one-handler form of `add_async` runs on the worker thread and never blocks: it answers
// from memory or returns a `deferred_answer` whose work waits on the network and sends only
// file and SQLite steps to the pool.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/http/http_types.hpp"

namespace orvane::host::http {

using Handler = std::function<HttpResponse(HttpRequest&)>;
using Layer = std::function<HttpResponse(HttpRequest&, const Handler& next)>;
// An answer worked out from memory, or nothing when only blocking work can give it.
using TryHandler = std::function<std::optional<HttpResponse>(HttpRequest&)>;

// Where a request's handler runs.
enum class HandlerMode { Blocking, Inline, Async };

class Router {
    struct Route;

public:
    // Methods are upper case ("GET", "POST", ...). A GET route also answers HEAD.
    Router& add(std::vector<std::string> methods, std::string pattern, Handler handler,
                std::size_t body_limit = kDefaultBodyLimit);
    Router& add_inline(std::vector<std::string> methods, std::string pattern, Handler handler,
                       std::size_t body_limit = kDefaultBodyLimit);
    Router& add_async(std::vector<std::string> methods, std::string pattern, TryHandler fast, Handler slow,
                      std::size_t body_limit = kDefaultBodyLimit);
    Router& add_async(std::vector<std::string> methods, std::string pattern, Handler handler,
                      std::size_t body_limit = kDefaultBodyLimit);
    Router& merge(Router other);
    Router& fallback(Handler handler);
    Router& layer(Layer layer);

    // The body limit that applies to a request, known from its method and path alone so the
    // server can choose it before reading the body.
    std::size_t body_limit(std::string_view method, std::string_view path) const;

    struct Plan {
        std::size_t body_limit = kDefaultBodyLimit;
        HandlerMode mode = HandlerMode::Blocking;  // the 405 answer and the fallback count as blocking
        const Route* route = nullptr;              // the route serving the method, if one does
    };
    // The body limit, handler mode and route together, from one match of the path.
    Plan plan(std::string_view method, std::string_view path) const;

    // Runs the layers, then the matched route, the 405 answer or the fallback. With
    // `request.on_worker` set, a route that may block is not run: `request.needs_pool` is set
    // instead and the answer is to be discarded, the request handled again on the pool.
    HttpResponse handle(HttpRequest& request) const;
    // The same with the plan this router made for the request's method and path, so the path
    // is not matched a second time.
    HttpResponse handle(HttpRequest& request, const Plan& plan) const;

private:
    struct Route {
        std::vector<std::string> methods;
        std::vector<std::string> segments;
        Handler handler;
        std::size_t body_limit;
        HandlerMode mode = HandlerMode::Blocking;
        TryHandler fast;  // Async routes only
    };
    // Every route on the winning pattern.
    using Match = std::vector<const Route*>;

    Match match_path(std::string_view path) const;
    HttpResponse through_layers(HttpRequest& request, const Plan* plan, std::size_t depth) const;
    HttpResponse dispatch(HttpRequest& request, const Plan* plan) const;
    HttpResponse refuse_method(const Match& match) const;
    const Route* serving(const Match& match, std::string_view method) const;

    std::vector<Route> routes_;
    Handler fallback_;
    std::vector<Layer> layers_;
};

std::vector<std::string> split_path(std::string_view path);

}  // namespace orvane::host::http
