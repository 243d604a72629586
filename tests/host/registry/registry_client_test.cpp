// The registry client against the test's own servers: caps and time-outs at their edges (the
// limits shortened), broken bodies, redirects, the scheme retry and its one refusal, TLS with
// the test's own roots, proxies and credentials kept out of every text.
#include <gtest/gtest.h>

#include <future>

#include "host/adapters/scripture/registry_client.hpp"
#include "support/module_server.hpp"
#include "support/scratch_dir.hpp"

namespace orvane::host {
namespace {

using adapters::DownloadResult;
using adapters::ModuleDownloadError;
using adapters::RegistryClient;
using adapters::RegistryFetch;
using adapters::RegistryLimits;
using adapters::RegistrySetup;
using test::ModuleServer;
using test::Responder;
using test::SeenRequest;
using Kind = ModuleDownloadError::Kind;

constexpr std::size_t kCap = 1000;

RegistryLimits short_limits() {
    RegistryLimits l;
    l.registry_body_cap = 200;
    l.module_cap = kCap;
    l.connect_timeout = std::chrono::seconds(5);
    l.registry_timeout = std::chrono::milliseconds(400);
    l.download_silence = std::chrono::milliseconds(300);
    return l;
}

struct Client {
    std::vector<std::string> lines;
    std::mutex mu;
    std::unique_ptr<RegistryClient> client;

    explicit Client(RegistryLimits limits = short_limits(), std::string roots = "",
                    infra::net::ProxyEnv proxies = {}) {
        RegistrySetup setup{std::move(roots), limits, proxies, [this](const std::string& line) {
                                std::lock_guard lock(mu);
                                lines.push_back(line);
                            }};
        client = std::make_unique<RegistryClient>(std::make_shared<infra::net::HttpFetcher>(), std::move(setup));
    }
    DownloadResult download(const std::string& url) {
        std::promise<DownloadResult> p;
        client->download_module(url, [&p](DownloadResult r) { p.set_value(std::move(r)); });
        return p.get_future().get();
    }
    RegistryFetch registry(const std::string& url) {
        std::promise<RegistryFetch> p;
        client->fetch_registry(url, [&p](RegistryFetch r) { p.set_value(std::move(r)); });
        return p.get_future().get();
    }
};

// The failure, or a test failure when the download succeeded.
ModuleDownloadError failure_of(const DownloadResult& r) {
    if (auto* e = std::get_if<ModuleDownloadError>(&r)) return *e;
    ADD_FAILURE() << "downloaded " << std::get<std::string>(r).size() << " bytes";
    return {Kind::Network, ""};
}

std::string length_head(std::uint64_t length) {
    return test::response_head(200, {{"Content-Length", std::to_string(length)}, {"Connection", "close"}});
}

TEST(RegistryDownload, CapHoldsAtItsEdgeForAnnouncedAndStreamedBodies) {
    ModuleServer server;
    server.serve("/exact", 200, std::string(kCap, 'x'));
    server.serve("/over", 200, std::string(kCap + 1, 'x'));
    // Past the cap with no length: the stream goes on until the client hangs up.
    server.on("/endless", [](const SeenRequest&, Responder& out) {
        if (!out.write(test::response_head(200, {{"Connection", "close"}}))) return;
        for (int i = 0; i < 10000 && out.write(std::string(100, 'y'));) ++i;
    });
    server.on("/announce-over", [](const SeenRequest&, Responder& out) {
        out.write(length_head(kCap + 1));  // and never a byte of it
        out.stall();
    });
    Client c;
    auto exact = c.download(server.url("/exact"));
    ASSERT_TRUE(std::holds_alternative<std::string>(exact));
    EXPECT_EQ(std::get<std::string>(exact).size(), kCap);
    for (const char* path : {"/over", "/endless", "/announce-over"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(failure_of(c.download(server.url(path))).kind, Kind::TooLarge);
    }
    server.release();
}

TEST(RegistryDownload, BrokenBodiesAreReadFailuresAndStatusesAreNotRetried) {
    ModuleServer server;
    server.on("/short", [](const SeenRequest&, Responder& out) { out.write(length_head(500) + std::string(100, 'z')); });
    server.on("/unfinished-chunks", [](const SeenRequest&, Responder& out) {
        out.write(test::response_head(200, {{"Transfer-Encoding", "chunked"}, {"Connection", "close"}}) + "5\r\nhello\r\n");
    });
    server.on("/stall-in-body", [](const SeenRequest&, Responder& out) {
        out.write(length_head(500) + "abc");
        out.stall();
    });
    server.on("/stall-before-head", [](const SeenRequest&, Responder& out) { out.stall(); });
    server.serve("/missing", 404, "nothing here");
    server.serve("/broken", 500, "oops");
    Client c;
    struct Row {
        const char* path;
        Kind kind;
        const char* text;  // a part of the text, when it matters
    } rows[] = {
        {"/short", Kind::Body, ""},
        {"/unfinished-chunks", Kind::Body, ""},
        {"/stall-in-body", Kind::Body, "no data received for 300 ms"},
        {"/missing", Kind::Status, "404 Not Found"},
        {"/broken", Kind::Status, "500 Internal Server Error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        auto e = failure_of(c.download(server.url(row.path)));
        EXPECT_EQ(e.kind, row.kind);
        EXPECT_NE(e.text.find(row.text), std::string::npos) << e.text;
    }
    // Silent before the head: a network failure, with the first attempt's description.
    auto e = failure_of(c.download(server.url("/stall-before-head")));
    EXPECT_EQ(e.kind, Kind::Network);
    EXPECT_NE(e.text.find("no data received"), std::string::npos) << e.text;
    server.release();
}

TEST(RegistryDownload, FollowsTenRedirectsAndRefusesTheEleventh) {
    ModuleServer server;
    server.serve_redirects("module bytes");
    Client c;
    auto ten = c.download(server.url("/redirect/10"));
    ASSERT_TRUE(std::holds_alternative<std::string>(ten));
    EXPECT_EQ(std::get<std::string>(ten), "module bytes");
    auto eleven = failure_of(c.download(server.url("/redirect/11")));
    EXPECT_EQ(eleven.kind, Kind::Network);
    EXPECT_NE(eleven.text.find("redirect"), std::string::npos) << eleven.text;
}

TEST(RegistryDownload, OnlyHttpAndHttpsAreSpokenAlsoAfterARedirect) {
    ModuleServer server;
    server.serve("/to-file", 302, "", {{"Location", "file:///etc/passwd"}});
    Client c;
    EXPECT_EQ(failure_of(c.download(server.url("/to-file"))).kind, Kind::Network);
    RegistryFetch ftp = c.registry("ftp://127.0.0.1/extra.registry.json");
    EXPECT_EQ(ftp.kind, RegistryFetch::Kind::Failure);
    EXPECT_TRUE(ftp.message.starts_with("Request error: ")) << ftp.message;
}

class RegistryTls : public ::testing::Test {
protected:
    orvane::testing::ScratchDir dir;
    test::TestCertificates certs = test::TestCertificates::make(dir.path());
};

TEST_F(RegistryTls, HttpsIsCheckedAgainstTheRootsGivenAndNeverRetriedOverHttp) {
    ModuleServer tls(&certs);
    tls.serve("/m.zip", 200, "over tls");
    // Trusted through the test's own root.
    Client trusting(short_limits(), certs.ca_text());
    auto ok = trusting.download(tls.url("/m.zip"));
    ASSERT_TRUE(std::holds_alternative<std::string>(ok));
    EXPECT_EQ(std::get<std::string>(ok), "over tls");

    // A status is an answer: the other scheme is not tried.
    tls.serve("/missing.zip", 404, "");
    auto before_status = tls.seen().size();
    EXPECT_EQ(failure_of(trusting.download(tls.url("/missing.zip"))).text, "404 Not Found");
    EXPECT_EQ(tls.seen().size(), before_status + 1);

    // The built-in roots do not know the test CA: the certificate fails and nothing is tried
    // over plain HTTP.
    Client builtin;
    auto before = tls.seen().size();
    auto refused = failure_of(builtin.download(tls.url("/m.zip")));
    EXPECT_EQ(refused.kind, Kind::Network);
    EXPECT_EQ(tls.seen().size(), before) << "a plain HTTP attempt reached the server";

    // Plain HTTP answering a TLS handshake: the handshake fails, no http retry either.
    ModuleServer plain;
    plain.serve("/m.zip", 200, "plain");
    auto mismatch = failure_of(trusting.download("https://127.0.0.1:" + std::to_string(plain.port()) + "/m.zip"));
    EXPECT_EQ(mismatch.kind, Kind::Network);
    EXPECT_TRUE(plain.seen().empty());
}

TEST_F(RegistryTls, AnHttpAddressThatFailsIsFetchedOverHttps) {
    ModuleServer tls(&certs);
    tls.serve("/m.zip", 200, "upgraded");
    Client c(short_limits(), certs.ca_text());
    auto got = c.download("http://127.0.0.1:" + std::to_string(tls.port()) + "/m.zip");
    ASSERT_TRUE(std::holds_alternative<std::string>(got));
    EXPECT_EQ(std::get<std::string>(got), "upgraded");
    auto seen = tls.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].scheme, "http");
    EXPECT_EQ(seen[1].scheme, "https");
}

TEST(RegistryDownload, AFailedConnectionOverHttpsIsRetriedOverHttp) {
    ModuleServer server;
    server.serve("/m.zip", 200, "plain after all");
    // The https attempt goes to a proxy that is not there: the connection fails, which is
    // no sign of an attacker, so plain HTTP is tried.
    infra::net::ProxyEnv proxies;
    proxies.https = test::refused_url("");
    Client c(short_limits(), "", proxies);
    auto got = c.download("https://127.0.0.1:" + std::to_string(server.port()) + "/m.zip");
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << failure_of(got).text;
    EXPECT_EQ(std::get<std::string>(got), "plain after all");
}

TEST(RegistryProxy, ProxiesAreChosenBySchemeAndNoProxyIsHonoured) {
    ModuleServer proxy;
    proxy.serve("/m.zip", 200, "via proxy");
    ModuleServer direct;
    direct.serve("/m.zip", 200, "direct");
    const auto proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
    const auto target = "http://registry.invalid/m.zip";

    infra::net::ProxyEnv http_only;
    http_only.http = proxy_url;
    Client c(short_limits(), "", http_only);
    auto got = c.download(target);
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << failure_of(got).text;
    EXPECT_EQ(std::get<std::string>(got), "via proxy");
    ASSERT_FALSE(proxy.seen().empty());
    EXPECT_EQ(proxy.seen().back().target, target);
    EXPECT_EQ(proxy.seen().back().header("User-Agent"), std::string(adapters::kRegistryUserAgent));

    infra::net::ProxyEnv all_but_loopback;
    all_but_loopback.all = proxy_url;
    all_but_loopback.no_proxy = "127.0.0.1";
    Client bypassing(short_limits(), "", all_but_loopback);
    auto plain = bypassing.download(direct.url("/m.zip"));
    ASSERT_TRUE(std::holds_alternative<std::string>(plain)) << failure_of(plain).text;
    EXPECT_EQ(std::get<std::string>(plain), "direct");
}

TEST(RegistryProxy, BothCasesOfTheVariablesAreRead) {
    struct Case {
        const char* name;
        std::string infra::net::ProxyEnv::*field;
    } cases[] = {{"HTTP_PROXY", &infra::net::ProxyEnv::http}, {"http_proxy", &infra::net::ProxyEnv::http},
                 {"HTTPS_PROXY", &infra::net::ProxyEnv::https}, {"https_proxy", &infra::net::ProxyEnv::https},
                 {"ALL_PROXY", &infra::net::ProxyEnv::all},     {"all_proxy", &infra::net::ProxyEnv::all},
                 {"NO_PROXY", &infra::net::ProxyEnv::no_proxy}, {"no_proxy", &infra::net::ProxyEnv::no_proxy}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& other : cases) ::unsetenv(other.name);
        ::setenv(c.name, "http://127.0.0.1:9", 1);
        auto env = infra::net::ProxyEnv::from_environment();
        EXPECT_EQ(env.*c.field, "http://127.0.0.1:9");
        ::unsetenv(c.name);
    }
}

TEST(RegistryFetchTest, LimitsEndTheRegistryRequest) {
    ModuleServer server;
    server.serve("/big.json", 200, R"({"modules":[)" + std::string(300, ' ') + "]}");
    server.on("/slow.json", [](const SeenRequest&, Responder& out) {
        out.write(length_head(20) + R"({"modules")");
        out.stall();
    });
    Client c;
    for (const char* path : {"/big.json", "/slow.json"}) {
        SCOPED_TRACE(path);
        auto got = c.registry(server.url(path));
        EXPECT_EQ(got.kind, RegistryFetch::Kind::Unusable);
    }
    server.release();
}

TEST(RegistryCredentials, StayInTheRequestAndOutOfEveryText) {
    ModuleServer server;
    server.serve("/missing.json", 404, "");
    // The credentials go in front of the host of a refused address.
    const auto dead = test::refused_url("").substr(7);
    Client c;
    auto status = c.registry("http://reader:s3cret@127.0.0.1:" + std::to_string(server.port()) + "/missing.json");
    EXPECT_EQ(status.kind, RegistryFetch::Kind::Unusable);
    ASSERT_FALSE(server.seen().empty());
    EXPECT_TRUE(server.seen().front().header("Authorization").has_value()) << "the credentials were not sent";

    auto failed = c.registry("http://reader:s3cret@" + dead + "/registry.json");
    EXPECT_EQ(failed.kind, RegistryFetch::Kind::Failure);
    EXPECT_EQ(failed.message.find("s3cret"), std::string::npos) << failed.message;
    auto download = failure_of(c.download("http://reader:s3cret@" + dead + "/m.zip"));
    EXPECT_EQ(download.text.find("s3cret"), std::string::npos) << download.text;
    std::lock_guard lock(c.mu);
    ASSERT_FALSE(c.lines.empty());
    for (const auto& line : c.lines) {
        EXPECT_TRUE(line.starts_with("[Registry] ")) << line;
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        EXPECT_EQ(line.find("reader"), std::string::npos) << line;
    }
}

TEST(RegistryCredentials, AddressesLoseOnlyTheirUserInformation) {
    EXPECT_EQ(infra::net::without_credentials("https://u:p@host:8/a@b?x=@"), "https://host:8/a@b?x=@");
    EXPECT_EQ(infra::net::without_credentials("http://host/x"), "http://host/x");
}

}  // namespace
}  // namespace orvane::host
