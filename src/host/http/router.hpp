#pragma once
// Routes by path first, then by method: the best-matching path decides, and a method it does
// not serve is answered 405 with Allow. Fixed segments win over ":name" captures at the same
// position. Layers wrap routes and fallback alike; the last layer added is the outermost.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/http/http_types.hpp"

namespace orvane::host::http {

using Handler = std::function<HttpResponse(HttpRequest&)>;
using Layer = std::function<HttpResponse(HttpRequest&, const Handler& next)>;

class Router {
public:
    // Methods are upper case ("GET", "POST", ...). A GET route also answers HEAD.
    Router& add(std::vector<std::string> methods, std::string pattern, Handler handler,
                std::size_t body_limit = kDefaultBodyLimit);
    Router& merge(Router other);
    Router& fallback(Handler handler);
    Router& layer(Layer layer);

    // The body limit that applies to a request, known from its method and path alone so the
    // server can choose it before reading the body.
    std::size_t body_limit(std::string_view method, std::string_view path) const;

    // Runs the layers, then the matched route, the 405 answer or the fallback.
    HttpResponse handle(HttpRequest& request) const;

private:
    struct Route {
        std::vector<std::string> methods;
        std::vector<std::string> segments;
        Handler handler;
        std::size_t body_limit;
    };
    struct Match {
        std::vector<const Route*> routes;  // every route on the winning pattern
        std::vector<std::string> segments;
    };

    Match match_path(std::string_view path) const;
    HttpResponse dispatch(HttpRequest& request) const;

    std::vector<Route> routes_;
    Handler fallback_;
    std::vector<Layer> layers_;
};

std::vector<std::string> split_path(std::string_view path);

}  // namespace orvane::host::http
