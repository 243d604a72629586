#include "infrastructure/net/http_fetcher.hpp"

#include <gtest/gtest.h>

#include <future>

namespace orvane::infra::net {
namespace {

// A machine without libcurl: a download ends as a failure that says so, every time, and the
// fetcher still stops cleanly. The address is never contacted.
TEST(HttpFetcher, WithoutLibcurlEveryRequestFailsWithTheLoadersText) {
    HttpFetcher fetcher("libcurl.so.0.absent");
    for (int i = 0; i < 2; ++i) {
        std::promise<FetchResult> answer;
        FetchRequest request;
        request.url = "http://127.0.0.1:9/module.zip";
        request.body_cap = 1024;
        fetcher.fetch(request, [&answer](FetchResult r) { answer.set_value(std::move(r)); });
        auto result = answer.get_future().get();
        EXPECT_EQ(result.outcome, FetchResult::Outcome::HeadError);
        EXPECT_EQ(result.error.rfind("libcurl could not be loaded: ", 0), 0u) << result.error;
        EXPECT_NE(result.error.find("libcurl.so.0.absent"), std::string::npos) << result.error;
        EXPECT_FALSE(result.tls_failure);
    }
}

}  // namespace
}  // namespace orvane::infra::net
