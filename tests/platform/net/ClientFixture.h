#pragma once
// The fixture of the HTTP client's tests: a local server with the routes a test file gives, and a
// client with a cookie store of its own; with the timing and request helpers those tests share.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/CookieStore.h"
#include "platform/HttpClient.h"
#include "LocalServers.h"

namespace nettest {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A request of `url` that gives up after `timeout` seconds without progress.
inline platform::UrlRequest requestFor(const std::string& url, double timeout = 5.0) {
    platform::UrlRequest r{platform::Url(url)};
    r.timeoutInterval = timeout;
    return r;
}

template <void (*Routes)(httplib::Server&, HttpServer&)>
class ClientTest : public ::testing::Test {
protected:
    HttpServer server{Routes};
    platform::CookieStore cookies;
    platform::HttpClient client{cookies};
};

}  // namespace nettest
