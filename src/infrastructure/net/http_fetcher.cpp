/*
 * Runs HTTP downloads on one background thread that drives a curl multi handle. fetch queues a
 * request under the mutex and wakes the thread, which loads libcurl for the first request, starts
 * the transfers, lets the header and body callbacks fill in each result and hands it to the
 * caller's callback. That callback runs without the mutex, on the transfer thread, except when
 * fetch itself refuses a request after a stop and answers on the caller's thread. Stopping sets a
 * flag under the mutex; the thread then ends what is left as failures before it exits.
 */
#include "infrastructure/net/http_fetcher.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "infrastructure/net/curl_library.hpp"

namespace orvane::infra::net {

namespace {

using Clock = std::chrono::steady_clock;

// The longest the transfer thread sleeps between looks at the silence deadlines.
constexpr std::chrono::milliseconds kLongestPoll{100};

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// The lower-case name wins. A variable set to an empty value counts as unset, so an empty
// http_proxy still lets HTTP_PROXY through.
std::string env(const char* lower, const char* upper) {
    for (const char* name : {lower, upper}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return {};
}

// Codes that count as a TLS failure whatever the URL's scheme; finish adds those that count only
// over https.
bool is_tls_failure(CURLcode code) {
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED: return true;
        default: return false;
    }
}

// Removes every copy of the user information (and of its parts) from a text.
std::string scrub(std::string text, std::string_view url) {
    auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return text;
    auto rest = url.substr(scheme_end + 3);
    // The user information is looked for only before the path, query or fragment, and up to the
    // last '@', so a password holding an '@' is taken whole.
    auto authority = rest.substr(0, rest.find_first_of("/?#\\"));
    auto at = authority.rfind('@');
    if (at == std::string_view::npos) return text;
    auto userinfo = authority.substr(0, at);
    // The whole pair goes first, so "bob:pw" becomes one "***"; the name and the password follow
    // for texts that quote just one of them.
    std::vector<std::string> secrets{std::string(userinfo)};
    if (auto colon = userinfo.find(':'); colon != std::string_view::npos) {
        secrets.emplace_back(userinfo.substr(0, colon));
        secrets.emplace_back(userinfo.substr(colon + 1));
    }
    for (const auto& secret : secrets) {
        if (secret.empty()) continue;
        for (auto pos = text.find(secret); pos != std::string::npos; pos = text.find(secret, pos))
            text.replace(pos, secret.size(), "***");
    }
    return text;
}

}  // namespace

ProxyEnv ProxyEnv::from_environment() {
    return {env("http_proxy", "HTTP_PROXY"), env("https_proxy", "HTTPS_PROXY"), env("all_proxy", "ALL_PROXY"),
            env("no_proxy", "NO_PROXY")};
}

// The scheme's own proxy wins and the general one fills in when it is empty, also for other
// schemes. The result may be empty, which start passes to curl as no proxy.
std::string ProxyEnv::proxy_for(std::string_view url) const {
    const std::string* chosen = nullptr;
    if (starts_with_nocase(url, "https://")) chosen = &https;
    else if (starts_with_nocase(url, "http://")) chosen = &http;
    if (chosen && !chosen->empty()) return *chosen;
    return all;
}

std::string without_credentials(std::string_view url) {
    auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::string(url);
    auto start = scheme_end + 3;
    auto rest = url.substr(start);
    auto authority = rest.substr(0, rest.find_first_of("/?#\\"));
    auto at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
}

// A status outside the table gives an empty string, so callers must be ready for no phrase.
std::string reason_phrase(long status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return {};
    }
}

// Held by shared_ptr from both the fetcher and its thread, so it lives until the later of the two
// lets go. By then loop has answered all queued and active requests, and no easy handle is left.
struct HttpFetcher::Impl {
    // One request on its way from the queue to its callback. curl keeps pointers to this object
    // and its error buffer, so it must not change address: the containers hold unique_ptrs, and
    // moving those leaves the object in place.
    struct Transfer {
        FetchRequest request;
        std::function<void(FetchResult)> done;
        CURL* easy = nullptr;
        curl_slist* no_headers = nullptr;
        char errbuf[CURL_ERROR_SIZE] = {};
        FetchResult result;
        // The header block being read: its status, and whether it names a redirect target.
        long block_status = 0;
        bool block_location = false;
        std::optional<std::uint64_t> block_length;
        // Set once the final response's header block has ended; finish uses it to tell a failure
        // in the body from one before it.
        bool head_done = false;
        std::optional<FetchResult::Outcome> aborted;  // why a callback stopped the transfer
        Clock::time_point last_activity = Clock::now();
    };

    // libcurl is loaded by the transfer thread when the first request arrives; until then the
    // thread waits on `wake` and the server has not mapped it.
    CurlLibrary curl;
    std::shared_ptr<const CurlApi> api;  // set by the transfer thread before `multi`
    CURLM* multi = nullptr;              // written under mu, then used by the transfer thread
    std::mutex mu;
    std::condition_variable wake;
    std::deque<std::unique_ptr<Transfer>> queued;  // under mu
    bool stopping = false;                         // under mu
    std::list<std::unique_ptr<Transfer>> active;   // the transfer thread's own
    std::thread thread;

    explicit Impl(std::string curl_soname) : curl(std::move(curl_soname)) {}

    ~Impl() {
        // Without multi, api may be null and there is nothing to clean up. The member api outlives
        // this body, so the table is still there for the call.
        if (multi) api->curl_multi_cleanup(multi);
    }

    // Under mu: the transfer thread looks again, whether it waits for its first request or in
    // curl's poll.
    void wake_locked() {
        wake.notify_one();
        // load_curl sets api before it publishes multi under mu, so a non-null multi seen here
        // also means that api can be called.
        if (multi) api->curl_multi_wakeup(multi);
    }

    // Only asks the thread to end; waiting for it is the destructor's part.
    void stop() {
        std::lock_guard lock(mu);
        stopping = true;
        wake_locked();
    }

    // curl calls this for each header line of every response, including interim replies and
    // followed redirects, so the block fields start afresh at each status line and only the last
    // block settles the result. Returning anything but n makes curl stop the transfer.
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        std::string_view line(data, n);
        t.last_activity = Clock::now();
        if (line.starts_with("HTTP/")) {
            auto space = line.find(' ');
            // In "HTTP/1.1 404 Not Found" the space is at 8, so the three characters from 9 give
            // 404. A line without a space gives 0, which ends below as a status outside 200 to
            // 299.
            t.block_status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
            t.block_location = false;
            t.block_length.reset();
        } else if (line == "\r\n" || line == "\n") {
            // A 100 is followed by another block, and a 302 with a Location is followed by curl
            // itself, so neither ends the head. A 302 without a Location is final and is reported
            // as a status.
            const bool interim = t.block_status >= 100 && t.block_status < 200;
            const bool redirect = t.block_status >= 300 && t.block_status < 400 && t.block_location;
            if (!interim && !redirect) {
                t.head_done = true;
                t.result.status = t.block_status;
                // Stops before the body is read. curl then reports a write error, and finish goes
                // by aborted instead of that code.
                if (t.block_status < 200 || t.block_status > 299) {
                    t.aborted = FetchResult::Outcome::Status;
                    return 0;
                }
                // A declared length over the cap ends the transfer before any body arrives;
                // on_body catches bodies that declare none.
                if (t.block_length && *t.block_length > t.request.body_cap) {
                    t.aborted = FetchResult::Outcome::TooLarge;
                    return 0;
                }
            }
        } else if (starts_with_nocase(line, "location:")) {
            t.block_location = true;
        } else if (starts_with_nocase(line, "content-length:")) {
            // 15 is the length of "content-length:".
            auto value = line.substr(15);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            std::uint64_t length = 0;
            bool digits = false;
            for (char c : value) {
                if (c < '0' || c > '9') break;
                digits = true;
                // Saturates instead of wrapping: once length is above 1844674407370955160, another
                // digit makes it UINT64_MAX, and it stays there. A wrapped value could look small
                // and pass the cap test.
                length = length > (UINT64_MAX - 9) / 10 ? UINT64_MAX : length * 10 + static_cast<unsigned>(c - '0');
            }
            if (digits) t.block_length = length;
        }
        return n;
    }

    // The room left is the cap less what is held, with min keeping the unsigned subtraction from
    // going below zero. With a cap of 100 and 90 bytes held, a chunk of 10 fits and one of 11 ends
    // the transfer as TooLarge.
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        t.last_activity = Clock::now();
        // Tested before the chunk is kept, so a body past the cap is never held whole.
        if (n > t.request.body_cap - std::min(t.request.body_cap, t.result.body.size()) ||
            t.result.body.size() > t.request.body_cap) {
            t.aborted = FetchResult::Outcome::TooLarge;
            return 0;
        }
        t.result.body.append(data, n);
        return n;
    }

    // Runs on the transfer thread without mu. The transfer ends up either in active or, if curl
    // will not take it, straight in finish, so its callback is still called.
    void start(std::unique_ptr<Transfer> owned) {
        auto& t = *owned;
        const auto& r = t.request;
        CURL* e = api->curl_easy_init();
        t.easy = e;
        api->curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        api->curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        api->curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
        // Keeps curl from using signals for its timeouts, which does not work in a program with
        // several threads.
        api->curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        api->curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        api->curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        api->curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        api->curl_easy_setopt(e, CURLOPT_MAXREDIRS, r.max_redirects);
        if (!r.user_agent.empty()) api->curl_easy_setopt(e, CURLOPT_USERAGENT, r.user_agent.c_str());
        // CURL_BLOB_COPY makes curl take its own copy, so this local may go out of scope; the cast
        // is there only because the blob's field is not const.
        curl_blob roots{const_cast<char*>(r.ca_pem.data()), r.ca_pem.size(), CURL_BLOB_COPY};
        api->curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &roots);
        // Clears curl's default certificate directory, so that the roots given above are the ones
        // that count.
        api->curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        // An empty proxy turns off curl's own reading of the environment; the choice is ours.
        auto proxy = r.proxies.proxy_for(r.url);
        // Chosen once from the first URL, so it also serves redirects, even to the other scheme.
        // curl copies the string, so the local need not outlive this call.
        api->curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
        api->curl_easy_setopt(e, CURLOPT_NOPROXY, r.proxies.no_proxy.c_str());
        // Otherwise on_header would take a proxy's reply to CONNECT for the server's own answer.
        api->curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        // A timeout of zero or less is not passed on, which leaves curl's own default in force.
        if (r.connect_timeout.count() > 0)
            api->curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connect_timeout.count()));
        if (r.total_timeout.count() > 0)
            api->curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.total_timeout.count()));
        api->curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::on_header);
        api->curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        api->curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::on_body);
        api->curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        // Restarts the silence clock, so time spent in the queue does not count against the
        // request.
        t.last_activity = Clock::now();
        // A failed curl_easy_init ends here too, since curl refuses to add a null handle.
        if (api->curl_multi_add_handle(multi, e) != CURLM_OK) {
            finish(std::move(owned), CURLE_FAILED_INIT, false);
            return;
        }
        active.push_back(std::move(owned));
    }

    // Completes a transfer that is no longer in the multi handle.
    void finish(std::unique_ptr<Transfer> owned, CURLcode code, bool silent) {
        auto& t = *owned;
        auto& res = t.result;
        // The order of the cases matters: a stop made by a callback also arrives as a curl error,
        // so aborted must be tested before the code is reported as a transport failure.
        if (code == CURLE_OK && !silent) {
            long status = 0;
            api->curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            res.status = status;
            res.outcome = FetchResult::Outcome::Body;
        } else if (t.aborted) {
            res.outcome = *t.aborted;
            res.body.clear();
        } else {
            std::string line;
            if (silent) {
                line = "no data received for " + std::to_string(t.request.silence_timeout.count()) + " ms";
                code = CURLE_OPERATION_TIMEDOUT;
            } else {
                // The error buffer is more precise than the general text for the code, but curl
                // may leave it empty.
                line = t.errbuf[0] ? std::string(t.errbuf) : std::string(api->curl_easy_strerror(code));
            }
            // curl's messages can quote parts of the URL, so both texts lose its user name and
            // password before they leave.
            res.error = scrub(line, t.request.url);
            res.debug_error = scrub(std::string(api->curl_easy_strerror(code)) + " (curl code " +
                                        std::to_string(static_cast<int>(code)) + "): " + line,
                                    t.request.url);
            // Over https only a connection that could not be made at all (unresolved, refused)
            // is no sign of someone on the path; anything after that (a handshake that fails or
            // stalls, a bad certificate) counts as a TLS failure, and so does a stalled connect.
            const char* effective = nullptr;
            // This is the last URL curl used, so a redirect from http to https is judged by the
            // scheme it failed on. The pointer belongs to the easy handle and must be read before
            // the cleanup below.
            api->curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
            const bool over_tls = starts_with_nocase(effective ? effective : t.request.url, "https://");
            const bool unreachable = code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY ||
                                     code == CURLE_COULDNT_CONNECT;
            // Over https, a transfer cut for silence gives true and a refused connection false;
            // over plain http, the same silence gives false.
            res.tls_failure = is_tls_failure(code) || (over_tls && !unreachable);
            res.outcome = t.head_done ? FetchResult::Outcome::BodyError : FetchResult::Outcome::HeadError;
            res.body.clear();
        }
        if (t.easy) api->curl_easy_cleanup(t.easy);
        t.easy = nullptr;
        // The callback and result are moved out and the transfer is freed before the call, so t
        // and res must not be used after the reset.
        auto done = std::move(t.done);
        auto result = std::move(res);
        owned.reset();
        if (done) done(std::move(result));
    }

    void take_queued() {
        std::deque<std::unique_ptr<Transfer>> fresh;
        {
            // The lock covers only the swap. start can reach a caller's callback through finish,
            // and a callback that calls fetch would otherwise block on mu for good.
            std::lock_guard lock(mu);
            fresh.swap(queued);
        }
        for (auto& t : fresh) start(std::move(t));
    }

    void complete_finished() {
        int left = 0;
        while (CURLMsg* msg = api->curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // The message is no longer valid once its handle is removed, so the handle and code
            // are copied first. The handle must leave multi before finish cleans it up.
            CURL* e = msg->easy_handle;
            CURLcode code = msg->data.result;
            api->curl_multi_remove_handle(multi, e);
            auto it = std::find_if(active.begin(), active.end(), [e](const auto& t) { return t->easy == e; });
            if (it == active.end()) continue;
            auto owned = std::move(*it);
            active.erase(it);
            finish(std::move(owned), code, false);
        }
    }

    // Ends the transfers that heard nothing for longer than they allow; the time to the next
    // deadline.
    std::chrono::milliseconds end_silent() {
        auto now = Clock::now();
        auto wait = kLongestPoll;
        for (auto it = active.begin(); it != active.end();) {
            auto limit = (*it)->request.silence_timeout;
            // A limit of zero or less means this request has no silence deadline.
            if (limit.count() <= 0) {
                ++it;
                continue;
            }
            auto deadline = (*it)->last_activity + limit;
            if (now >= deadline) {
                auto owned = std::move(*it);
                // Erased before finish runs the callback. A callback that calls fetch only adds to
                // queued, so the iterator stays valid.
                it = active.erase(it);
                api->curl_multi_remove_handle(multi, owned->easy);
                finish(std::move(owned), CURLE_OPERATION_TIMEDOUT, true);
                continue;
            }
            // The cast cuts off fractions, so 1 ms is added: a deadline 2.4 ms away gives 3, and
            // the poll does not end just short of it. One 5 s away leaves the wait at 100 ms.
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                                      std::chrono::milliseconds(1));
            ++it;
        }
        return wait;
    }

    // Answers a request that never reached curl.
    static void refuse(std::unique_ptr<Transfer> owned, const std::string& why) {
        // Uses no curl call, because it also serves when libcurl could not be loaded. Fields other
        // than the two texts keep their defaults.
        FetchResult failed;
        failed.error = failed.debug_error = why;
        auto done = std::move(owned->done);
        owned.reset();
        if (done) done(std::move(failed));
    }

    // Waits for the first request and loads libcurl for it; false when the fetcher stopped
    // first or libcurl cannot be had, after every request has heard so.
    bool load_curl() {
        {
            std::unique_lock lock(mu);
            wake.wait(lock, [this] { return stopping || !queued.empty(); });
            // A stop with requests still queued carries on, because each of them must be answered,
            // either at the end of loop or by the refusals below.
            if (stopping && queued.empty()) return false;
        }
        // Called without mu, so fetch does not block while the library is being opened.
        auto loaded = curl.api();
        if (loaded) {
            api = std::move(*loaded);
            auto* m = api->curl_multi_init();
            // multi is written under mu because wake_locked reads it from other threads.
            std::lock_guard lock(mu);
            multi = m;
            if (multi) return true;
        }
        const std::string why = loaded ? std::string("curl_multi_init failed") : loaded.error();
        // A failure is final: the thread stays on to refuse each later request with the same
        // reason, without another attempt, until the fetcher stops.
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> fresh;
            bool last = false;
            {
                std::unique_lock lock(mu);
                wake.wait(lock, [this] { return stopping || !queued.empty(); });
                fresh.swap(queued);
                // Read under the same lock as the swap. fetch queues nothing once stopping is set,
                // so when last is true no request can be left behind.
                last = stopping;
            }
            for (auto& t : fresh) refuse(std::move(t), last ? "the server is shutting down" : why);
            if (last) return false;
        }
    }

    void loop() {
        if (!load_curl()) return;
        for (;;) {
            {
                std::lock_guard lock(mu);
                if (stopping) break;
            }
            take_queued();
            int running = 0;
            api->curl_multi_perform(multi, &running);
            // Finished transfers leave active first, so end_silent cannot report a completed one
            // as silent.
            complete_finished();
            auto wait = end_silent();
            long curl_wait = 0;
            api->curl_multi_timeout(multi, &curl_wait);
            // curl gives -1 when it has no timer of its own. Otherwise the shorter wait holds: 100
            // ms against curl's 30 gives 30.
            if (curl_wait >= 0) wait = std::min(wait, std::chrono::milliseconds(curl_wait));
            // The minimum of 1 ms keeps the loop from spinning. curl_multi_wakeup ends the poll
            // early, and one sent just before the poll still counts, so a request queued since
            // take_queued is not delayed.
            api->curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<long>(wait.count(), 1)), nullptr);
        }
        // Whatever is left ends as a failure, so every caller hears once.
        take_queued();
        while (!active.empty()) {
            auto owned = std::move(active.front());
            active.pop_front();
            api->curl_multi_remove_handle(multi, owned->easy);
            // finish prefers the error buffer to curl's text, so the caller reads this reason.
            std::snprintf(owned->errbuf, sizeof owned->errbuf, "the server is shutting down");
            finish(std::move(owned), CURLE_ABORTED_BY_CALLBACK, false);
        }
    }
};

HttpFetcher::HttpFetcher() : HttpFetcher(kCurlSoname) {}

HttpFetcher::HttpFetcher(std::string curl_soname) : impl_(std::make_shared<Impl>(std::move(curl_soname))) {
    // The thread keeps the state alive, so a callback that drops the last fetcher is safe.
    impl_->thread = std::thread([impl = impl_] { impl->loop(); });
}

// A callback may destroy the fetcher on the transfer thread, which cannot join itself; it is
// detached, and loop ends on its own copy of the state, so remaining callbacks can come after this
// returns. From any other thread the join means that all callbacks have returned.
HttpFetcher::~HttpFetcher() {
    impl_->stop();
    if (impl_->thread.get_id() == std::this_thread::get_id()) impl_->thread.detach();
    else impl_->thread.join();
}

// Returns without waiting for the download. A non-empty done is called once, by finish or refuse,
// and may run before fetch returns.
void HttpFetcher::fetch(FetchRequest request, std::function<void(FetchResult)> done) {
    auto t = std::make_unique<Impl::Transfer>();
    t->request = std::move(request);
    t->done = std::move(done);
    {
        std::lock_guard lock(impl_->mu);
        if (!impl_->stopping) {
            impl_->queued.push_back(std::move(t));
            impl_->wake_locked();
        }
    }
    // Moving t into the queue leaves it null, so a non-null t means the request was not accepted.
    // The refusal comes after the lock is released, so that done may call fetch again.
    if (t) Impl::refuse(std::move(t), "the server is shutting down");  // stopped already
}

}  // namespace orvane::infra::net
