// What is a bridge command: only a URL whose text begins with exactly "http://appsurl/". Another
// site's address carrying that text, and hosts or spellings that only look like it, are not.

#include <gtest/gtest.h>
#include "support/BridgeCommandForTests.h"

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
        const auto command = zvtest::bridgeCommand(platform::UrlRequest(platform::Url(c.url)));
        ASSERT_EQ(command.has_value(), c.rest.has_value());
        if (command) {
            EXPECT_EQ(command->rest(), *c.rest);
            EXPECT_EQ(command->text(), c.url);
        }
    }
}

TEST(BridgeCommandUrl, ACommandNamesWhatItBeginsWith) {
    const auto command = zvtest::bridgeCommand(platform::UrlRequest(platform::Url("http://appsurl/document/download?url=http://appsurl/reset")));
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

    EXPECT_TRUE(zvtest::bridgeCommand(platform::UrlRequest(platform::Url("http://appsurl/finished")))->names("finished"));
    EXPECT_FALSE(zvtest::bridgeCommand(platform::UrlRequest(platform::Url("http://ads.example.test/?http://appsurl/finished"))));
}

TEST(BridgeCommandUrl, ACommandWordIsMatchedWhole) {
    // The word a page sent is the command's whole word: one that merely begins with a command's
    // word is another command (or none), wherever the command ends.
    struct Case {
        const char* url;
        const char* command;
        bool names;
    };
    const Case cases[] = {
        {"http://appsurl/addhash?key=k&value=v", "http://appsurl/addhash", true},
        {"http://appsurl/addhash", "addhash", true},
        {"http://appsurl/addhash#k", "addhash", true},
        {"http://appsurl/addhash/k", "addhash", true},
        {"http://appsurl/addhashx?key=k&value=v", "http://appsurl/addhash", false},
        {"http://appsurl/addhash2", "addhash", false},
        {"http://appsurl/addhash.x", "addhash", false},
        {"http://appsurl/closeall", "http://appsurl/close", false},
        {"http://appsurl/videoviewer?url=v", "http://appsurl/video", false},
        {"http://appsurl/resetAll", "http://appsurl/reset", false},
        {"http://appsurl/books/addAll?x=1", "books/add", false},
        {"http://appsurl/books/add?x=1", "books/add", true},
        // A command that ends with its path's "/" or reaches into the query ends its own word.
        {"http://appsurl/gethash/k", "http://appsurl/gethash/", true},
        {"http://appsurl/trigger/opened", "trigger/", true},
        {"http://appsurl/alert?msg=hi", "http://appsurl/alert?msg=", true},
        {"http://appsurl/update?registerSettings=1", "http://appsurl/update?registerSettings", true},
        {"http://appsurl/alertx?msg=hi", "http://appsurl/alert?msg=", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " / " + c.command);
        const auto command = zvtest::bridgeCommand(platform::UrlRequest(platform::Url(c.url)));
        ASSERT_TRUE(command);
        EXPECT_EQ(command->names(c.command), c.names);
    }
}

TEST(BridgeCommandUrl, EveryCommandIsABridgeAddressAndEveryBridgeAddressIsNamedSo) {
    // One rule of the bridge's address: a command is a bridge address in the spelling pages use;
    // the web view's guard (a URL, or text that is none) knows every spelling of the address.
    struct Case {
        const char* text;
        bool bridge;   // the guard's bridge address
        bool command;  // a command the router takes
    };
    const Case cases[] = {
        {"http://appsurl/reset", true, true},
        {"https://appsurl/reset", true, false},
        {"HTTP://APPSURL/reset", true, false},
        {"http://appsurl./reset", true, false},
        {"http://appsurl:8080/reset", true, false},
        {"http://user@appsurl/reset", true, false},
        {"http://appsurl.evil.test/reset", false, false},
        {"http://xappsurl/reset", false, false},
        {"http://ads.example.test/http://appsurl/reset", false, false},
        {"ftp://appsurl/reset", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const platform::Url url(c.text);
        EXPECT_EQ(platform::WebView::isBridgeUrl(url), c.bridge);
        EXPECT_EQ(platform::WebView::namesBridge(c.text), c.bridge);
        EXPECT_EQ(zvtest::bridgeCommand(platform::UrlRequest(url)).has_value(), c.command);
    }
}

}  // namespace
