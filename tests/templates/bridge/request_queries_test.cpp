// Reading bridge request parameters: the edges pages meet (absent, empty, repeated, escaped).

#include <gtest/gtest.h>

#include "core/ZVUtilities.h"
#include "templates/NSURLRequest+Additions.h"

#include <optional>
#include <string>

namespace {

platform::UrlRequest requestFor(const std::string& url) { return platform::UrlRequest(platform::Url(url)); }

struct QueryCase {
    const char* url;
    const char* key;
    std::optional<std::string> value;
    std::optional<std::string> unescaped;
    bool flag;
};

TEST(BridgeRequestQueries, ReadsValuesAsTheyTravel) {
    const QueryCase cases[] = {
        {"http://appsurl/x?a=1&b=2&a=3", "a", "1", "1", false},             // first pair wins
        {"http://appsurl/x?a=", "a", "", "", false},                         // empty, not missing
        {"http://appsurl/x?a", "a", std::nullopt, std::nullopt, false},      // no "=": missing
        {"http://appsurl/alert", "msg", std::nullopt, std::nullopt, false},  // no query at all
        {"http://appsurl/alert?msg=a%20b+c", "msg", "a%20b+c", "a b+c", false},
        {"http://appsurl/x?flag=TRUE", "flag", "TRUE", "TRUE", false},
        {"http://appsurl/x?flag=true", "flag", "true", "true", true},
        {"http://appsurl/x?A=1", "a", std::nullopt, std::nullopt, false},   // names are case-sensitive
        {"http://appsurl/x?cb=go#callback=evil", "callback", std::nullopt, std::nullopt, false},  // no fragment
        {"http://appsurl/x?&&msg=%E2%82%AC", "msg", "%E2%82%AC", "\xE2\x82\xAC", false},
        {"http://appsurl/x?msg=%FF%FE", "msg", "%FF%FE", std::nullopt, false},  // not UTF-8
        {"http://appsurl/x?msg=%2", "msg", std::nullopt, std::nullopt, false},  // no URL: lone "%"
        // A value holding "=" stays whole (base64 padding), as the class reader reads it.
        {"http://appsurl/x?json=k=v", "json", "k=v", "k=v", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " / " + c.key);
        const auto request = requestFor(c.url);
        EXPECT_EQ(valueForKey(request, c.key), c.value);
        EXPECT_EQ(unEscapedValueForKey(request, c.key), c.unescaped);
        EXPECT_EQ(boolForKey(request, c.key), c.flag);
        // The twin reader of the utilities answers the same.
        EXPECT_EQ(ZVUtilities::getValueForKey(c.key, request), c.value);
    }
}

TEST(BridgeRequestQueries, MissingRequestGivesNothing) {
    const std::optional<platform::UrlRequest> none;
    EXPECT_EQ(valueForKey(none, "a"), std::nullopt);
    EXPECT_EQ(unEscapedValueForKey(none, "a"), std::nullopt);
    EXPECT_FALSE(boolForKey(none, "a"));
}

}  // namespace
