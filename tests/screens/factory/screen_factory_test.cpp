// The screen factory: each kind of this build makes its screen, with the interface file of its
// class and the capabilities the base screen asks of it; a kind or class name that has no line
// makes nothing and says so in the log.

#include <gtest/gtest.h>
#include "support/BridgeCommandForTests.h"

#include "support/ProcessState.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "screens/ZVScreenFactory.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

#include <memory>
#include <string>

namespace {

class ScreenFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override { loop->drain(); }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

TEST_F(ScreenFactoryTest, EachKindMakesItsScreenWithItsCapabilities) {
    struct Case {
        ZVScreenKind kind;
        std::string className;
        bool clearsStack;
        // Bridge commands the screen takes itself after the router, and one it leaves alone.
        std::vector<std::string> ownCommands;
        std::string otherCommand;
    };
    const Case cases[] = {
        {ZVScreenKind::Home, "ZVHomeViewController", true, {"http://appsurl/next", "http://appsurl/prev"},
         "http://appsurl/finished"},
        {ZVScreenKind::Article, "ZVArticleViewController", false, {"http://appsurl/next", "http://appsurl/prev"},
         "http://appsurl/fetch"},
        {ZVScreenKind::General, "ZVGeneralViewController", false, {}, "http://appsurl/finished"},
        {ZVScreenKind::Social, "ZVSocialViewController", false,
         {"http://appsurl/shout", "http://127.0.0.1:8089/6.0/php_json/location/40374"}, "http://appsurl/next"},
        {ZVScreenKind::Sections, "ZVSectionsViewController", false, {}, "http://appsurl/next"},
        {ZVScreenKind::Settings, "ZVSettingsViewController", false, {}, "http://appsurl/finished"},
        {ZVScreenKind::Generic, "GenericVC", false, {}, "http://appsurl/next"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // The templates' entry and the shell's entry by class name make the same screen.
        for (const auto& screen : {makeScreenOfKind(c.kind), ZVScreenFactory::screenForClassName(c.className)}) {
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->className(), c.className);
            EXPECT_EQ(screen->screenKind(), c.kind);
            EXPECT_EQ(screen->nibName(), c.className + "_iPad");
            EXPECT_EQ(screen->clearsStackOnPush(), c.clearsStack);
            EXPECT_FALSE(screen->reloadsRequestWhenReturnedTo());
            EXPECT_TRUE(screen->followsPageToolbarSettings());
            // The route table's screen commands, found by the screen's kind.
            auto takes = [&screen](const std::string& url) {
                const auto command = zvtest::bridgeCommand(platform::UrlRequest(platform::Url(url)));
                return ZVBridgeRouteTable::screenTakesCommandAfterRouter(*screen, command ? &*command : nullptr, url);
            };
            for (const std::string& command : c.ownCommands) EXPECT_TRUE(takes(command)) << command;
            EXPECT_FALSE(takes(c.otherCommand));
        }
    }
    // The favourites screen loads its request again when the user comes back to it.
    auto favourites = makeScreenOfKind(ZVScreenKind::Favorites);
    ASSERT_NE(favourites, nullptr);
    EXPECT_EQ(favourites->className(), "ZVFavoriteViewController");
    EXPECT_TRUE(favourites->clearsStackOnPush());
    EXPECT_TRUE(favourites->reloadsRequestWhenReturnedTo());
    // Every call makes a new screen.
    EXPECT_NE(makeScreenOfKind(ZVScreenKind::Home), makeScreenOfKind(ZVScreenKind::Home));
}

TEST_F(ScreenFactoryTest, AKindOrClassNameWithoutALineMakesNoScreenAndSaysSo) {
    platform::LogCapture log;
    const struct {
        ZVScreenKind kind;
        const char* line;
    } missing[] = {
        {ZVScreenKind::Template, "[APP_STATE] the template screen is not part of this build"},
        {ZVScreenKind::Popover, "[APP_STATE] the popover screen is not part of this build"},
    };
    for (const auto& m : missing) {
        log.clear();
        EXPECT_EQ(makeScreenOfKind(m.kind), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains(m.line)) << log.lines()[0];
    }
    for (const char* name : {"ZVBooksViewController", "", "ZVViewController"}) {
        log.clear();
        EXPECT_EQ(ZVScreenFactory::screenForClassName(name), nullptr);
        EXPECT_TRUE(log.contains(std::string("[APP_STATE] the screen ") + name + " is not part of this build"));
    }
}

TEST_F(ScreenFactoryTest, TheBuildSaysWhichKindsItMakesWithoutMakingOne) {
    const ZVScreenKind kinds[] = {ZVScreenKind::Template, ZVScreenKind::Home,      ZVScreenKind::Articles,
                                  ZVScreenKind::Article,  ZVScreenKind::Search,    ZVScreenKind::Favorites,
                                  ZVScreenKind::Sections, ZVScreenKind::General,   ZVScreenKind::Social,
                                  ZVScreenKind::Generic,  ZVScreenKind::Popover,   ZVScreenKind::Splash,
                                  ZVScreenKind::Url,      ZVScreenKind::Settings};
    for (ZVScreenKind kind : kinds) {
        SCOPED_TRACE(screenKindName(kind));
        platform::LogCapture log;
        const bool can = canMakeScreenOfKind(kind);
        EXPECT_TRUE(log.lines().empty());
        // The answer is the factory's own: a kind it answers for is one it makes.
        EXPECT_EQ(can, makeScreenOfKind(kind) != nullptr);
    }
    // A maker set for a kind (as a later screen's line does) lifts the answer.
    EXPECT_FALSE(canMakeScreenOfKind(ZVScreenKind::Splash));
    ZVScreenFactory::setMakerForTesting(ZVScreenKind::Splash,
                                        [] { return ZVScreenFactory::screenOfKind(ZVScreenKind::General); });
    EXPECT_TRUE(canMakeScreenOfKind(ZVScreenKind::Splash));
    ASSERT_NE(makeScreenOfKind(ZVScreenKind::Splash), nullptr);
    ZVScreenFactory::setMakerForTesting(ZVScreenKind::Splash, nullptr);
    EXPECT_FALSE(canMakeScreenOfKind(ZVScreenKind::Splash));
}

}  // namespace
