// How long an answer may be reused without asking its server: what the response declares, when
// it was sent or stored, and the program's own answers.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/HttpFreshness.h"

namespace {

using platform::HttpHeaders;
using platform::UrlRequest;
using platform::UrlResponse;

// Table-driven checks of three questions about an HTTP answer: for how many seconds it may be
// reused, at what moment it expires, and how much of that time is left. The responses come from
// responseWith, which leaves a header out when its text is empty, so "" in a table means the
// header is absent, not blank. The tests hand in times as plain seconds instead of reading a
// clock, so results are exact and can be compared for equality.
UrlResponse responseWith(int status, const std::string& control, const std::string& date = "") {
    HttpHeaders headers;
    if (!control.empty()) headers.set("Cache-Control", control);
    if (!date.empty()) headers.set("Date", date);
    return UrlResponse(platform::Url("http://h/a.png"), status, headers);
}

TEST(HttpFreshness, OnlyWhatTheServerDeclaresReusableIsKept) {
    struct Case {
        const char* method;
        int status;
        const char* control;
        std::optional<double> seconds;
    };
    // Directives are matched whatever their case, and one that forbids keeping outweighs max-age
    // whether it stands before it or after it. A max-age that is zero, negative, empty or not a
    // number counts as nothing declared.
    const Case cases[] = {
        {"GET", 200, "max-age=60", 60.0},
        {"GET", 200, "public, max-age=5", 5.0},
        {"GET", 200, "Public, Max-Age=90", 90.0},
        {"GET", 200, "max-age=1.5", 1.5},
        {"GET", 200, "", std::nullopt},
        {"GET", 200, "max-age=0", std::nullopt},
        {"GET", 200, "max-age=-5", std::nullopt},
        {"GET", 200, "max-age=soon", std::nullopt},
        {"GET", 200, "max-age=", std::nullopt},
        {"GET", 200, "no-store, max-age=60", std::nullopt},
        {"GET", 200, "private, max-age=60", std::nullopt},
        {"GET", 200, "max-age=60, NO-CACHE", std::nullopt},
        {"POST", 200, "max-age=60", std::nullopt},
        {"HEAD", 200, "max-age=60", std::nullopt},
        {"GET", 404, "max-age=60", std::nullopt},
        {"GET", 206, "max-age=60", std::nullopt},
    };
    for (const auto& c : cases) {
        UrlRequest request = UrlRequest::withString("http://h/a.png");
        request.httpMethod = c.method;
        // Both sides are optionals, and an empty one differs from one holding 0, so a result of
        // 0.0 would fail the rows that expect std::nullopt.
        EXPECT_EQ(platform::reusableFor(request, responseWith(c.status, c.control)), c.seconds)
            << c.method << " " << c.status << " " << c.control;
    }
}

TEST(HttpFreshness, AKeptAnswerExpiresItsMaxAgeAfterItWasSentElseStored) {
    // Sat, 12 Dec 2026 10:00:00 GMT
    const double sent = 1797069600;
    struct Case {
        const char* control;
        const char* date;
        std::optional<double> storedAt;
        std::optional<double> expiry;
    };
    // In the second row the answer was stored 500 s after it was sent, yet expires at 1797069600 +
    // 3600 = 1797073200, which is 11:00 GMT. With neither a readable date nor a stored time there
    // is nothing to count from, hence no expiry even though max-age is given.
    const Case cases[] = {
        {"max-age=3600", "Sat, 12 Dec 2026 10:00:00 GMT", std::nullopt, sent + 3600},
        // The server's date wins over the time the cache stored the answer.
        {"max-age=3600", "Sat, 12 Dec 2026 10:00:00 GMT", sent + 500, sent + 3600},
        // A date that does not read: the stored time instead.
        {"max-age=60", "yesterday", 1000.0, 1060.0},
        {"max-age=60", "", 1000.0, 1060.0},
        {"max-age=60", "", std::nullopt, std::nullopt},
        {"", "Sat, 12 Dec 2026 10:00:00 GMT", 1000.0, std::nullopt},
        {"no-store, max-age=60", "", 1000.0, std::nullopt},
    };
    for (const auto& c : cases) {
        const CachedURLResponse cached{responseWith(200, c.control, c.date), "body", c.storedAt};
        EXPECT_EQ(platform::expiryOf(cached), c.expiry) << c.control << " / " << c.date;
    }
}

TEST(HttpFreshness, SecondsLeftBeforeAKeptAnswerMustBeAskedForAgain) {
    struct Case {
        int status;
        const char* control;
        std::optional<double> storedAt;
        double now;
        double left;
    };
    // No row has a Date, so the time runs from storedAt: 1000 + 60 - 1030 leaves 30. The result is
    // not cut off at zero, as -40 shows, and an answer without an expiry gives 0 here, where
    // expiryOf gives an empty optional.
    const Case cases[] = {
        {200, "max-age=60", 1000.0, 1000.0, 60},
        {200, "max-age=60", 1000.0, 1030.0, 30},
        {200, "max-age=60", 1000.0, 1100.0, -40},  // past its expiry
        {200, "", 1000.0, 1000.0, 0},              // nothing declared: asked for again at once
        {200, "max-age=60", std::nullopt, 1000.0, 0},
    };
    for (const auto& c : cases) {
        const CachedURLResponse cached{responseWith(c.status, c.control), "body", c.storedAt};
        EXPECT_EQ(platform::freshSecondsLeft(cached, c.now), c.left) << c.control << " at " << c.now;
    }
    // The program's own answers (no status) never expire, whatever they say.
    for (const char* control : {"", "no-store", "max-age=1"}) {
        // Status 0 marks such an answer. With status 200 the same missing storedAt gives 0 seconds
        // left, so the status has to be looked at before the headers and the stored time.
        const CachedURLResponse own{responseWith(0, control), "file", std::nullopt};
        EXPECT_TRUE(std::isinf(platform::freshSecondsLeft(own, 1e12))) << control;
    }
}

}  // namespace
