// What is a bridge command: only a URL whose text begins with exactly "http://appsurl/". Another
// site's address carrying that text, and hosts or spellings that only look like it, are not.

#include <gtest/gtest.h>

#include "core/ZVBridgeCommandUrl.h"

namespace {

TEST(BridgeCommandUrl, OnlyHttpAndTheExactBridgeHostMakeACommand) {
    struct Case {
        const char* url;
        std::optional<std::string_view> rest;  // nullopt: no command
    };
    const Case cases[] = {
        {"http://appsurl/reset", "reset"},
        {"http://appsurl/addhash?key=k&value=v", "addhash?key=k&value=v"},
        {"http://appsurl/books/add#x", "books/add#x"},
        {"http://appsurl/", ""},
        // The command's text somewhere in another site's address.
        {"http://ads.example.test/http://appsurl/reset", std::nullopt},
        {"http://ads.example.test/go?to=http://appsurl/reset", std::nullopt},
        {"http://ads.example.test/go?to=http%3A%2F%2Fappsurl%2Freset", std::nullopt},
        {"http://ads.example.test/appsurl/books/add", std::nullopt},
        // Hosts and spellings that only look like the bridge.
        {"http://appsurl.evil.test/reset", std::nullopt},
        {"http://xappsurl/reset", std::nullopt},
        {"http://appsurl./reset", std::nullopt},
        {"https://appsurl/reset", std::nullopt},
        {"HTTP://appsurl/reset", std::nullopt},
        {"http://APPSURL/reset", std::nullopt},
        {"http://appsurl:80/reset", std::nullopt},
        {"http://appsurl", std::nullopt},
        {"http://appsurl?reset", std::nullopt},
        // A user part: before "@" is no host.
        {"http://appsurl@ads.example.test/reset", std::nullopt},
        {"http://ads.example.test@appsurl/reset", std::nullopt},
        {"http://appsurl:x@appsurl/reset", std::nullopt},
        {"ios-log:http://appsurl/reset", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto command = ZVBridgeCommandUrl::parse(platform::Url(c.url));
        ASSERT_EQ(command.has_value(), c.rest.has_value());
        if (command) {
            EXPECT_EQ(command->rest(), *c.rest);
            EXPECT_EQ(command->text(), c.url);
        }
    }
}

TEST(BridgeCommandUrl, ACommandNamesWhatItBeginsWith) {
    const auto command = ZVBridgeCommandUrl::parse(platform::Url("http://appsurl/document/download?url=http://appsurl/reset"));
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->names("http://appsurl/document/download"));
    EXPECT_TRUE(command->names("document/"));
    EXPECT_TRUE(command->names("document/download?url="));
    // A command named only in the query is not the command.
    EXPECT_FALSE(command->names("http://appsurl/reset"));
    EXPECT_FALSE(command->names("reset"));
    EXPECT_FALSE(command->names("download"));
    // Nothing names every command.
    EXPECT_FALSE(command->names(""));
    EXPECT_FALSE(command->names("http://appsurl/"));

    EXPECT_TRUE(ZVBridgeCommandUrl::isCommand(platform::Url("http://appsurl/finished"), "finished"));
    EXPECT_FALSE(ZVBridgeCommandUrl::isCommand(platform::Url("http://ads.example.test/?http://appsurl/finished"), "finished"));
}

}  // namespace
