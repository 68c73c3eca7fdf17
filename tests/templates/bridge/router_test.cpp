// The bridge router: the checks before the table, the order of its rows (which command runs for
// which URL), the tail, refusal of unknown commands and of commands from pages that are not ours,
// and the scripts the router's own commands run.

#include <gtest/gtest.h>
#include "support/WebViewForTests.h"
#include "support/BridgeCommandForTests.h"

#include "support/ProcessState.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVPageKeyValueStore.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVArticlesViewController.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::NavigationType;

// A template screen that notes the screen operations the router calls.
class RouterScreen : public ZVViewController {
public:
    explicit RouterScreen(std::string url = "") {
        if (!url.empty()) setWebRequest(platform::UrlRequest(platform::Url(url)));
    }
    std::string className() const override { return "RouterScreen"; }

    using ZVViewController::navigateBack;
    void navigateBack(uint64_t count) override { calls.push_back("navigateBack:" + std::to_string(count)); }
    void loadViewControllerWithURLString(const std::string& url, const std::string& title) override {
        calls.push_back("loadViewControllerWithURLString:" + url + "|" + title);
    }
    void webViewFailedWithErrorMessage(platform::WebView*, const std::string& message) override {
        calls.push_back("failedWithErrorMessage:" + message);
    }
    void processRefreshRequest(const platform::UrlRequest&, platform::WebView*) override {
        calls.push_back("processRefreshRequest");
    }

    std::vector<std::string> calls;
};

namespace Cmd = ZVBridgeCommand;

// The handlers asked about every request (a stand-in recognises nothing) and the notes every load
// gets; every other handler is a command (a stand-in takes it), and URL tests do not apply.
const ZVBridgeHandlerName kAskedAboutEveryRequest[] = {
    Cmd::handleGenericRequest,
    Cmd::favRelatedRequest,
    Cmd::appContextRequest,
    Cmd::iCloudRequest,
    Cmd::customEventRequest,
    Cmd::hashRequest,
    Cmd::documentRequest,
    Cmd::handlePhotoCaptureRequest,
    Cmd::stackedScreens,
    Cmd::shouldDownloadIssueRequest,
    Cmd::shouldDeleteDownloadedIssueForRequest,
    Cmd::randomAppsUrlRequest,
    Cmd::processNotificationRequest,
    Cmd::handleImageSaveRequest,
    Cmd::handleGenericAppsURLRequest,
};
const ZVBridgeHandlerName kNotes[] = {Cmd::closeAllPlayers, Cmd::refreshFooterAndInterstitialAdsFor};

template <typename Name, size_t N>
bool isAmong(std::string_view name, const Name (&names)[N]) {
    for (const Name& n : names)
        if (n.text == name) return true;
    return false;
}

class RouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);

        screen = std::make_shared<RouterScreen>("http://127.0.0.1:8089/6.0/categories/40374");
        nav = std::make_shared<platform::NavigationController>(screen);
        ZVUtilities::getAppDelegate().setNavController(nav);

        page = std::make_shared<platform::HeadlessWebView>();
        page->setDelegate(screen.get());
        // The screen's own template page: HTML the program loads itself.
        showOwnPage();
        page->clearHistory();
    }
    void TearDown() override {
        page->setDelegate(nullptr);
        loop->drain();
        ZVUtilities::getAppDelegate().setNavController(nullptr);
        zvtest::releaseProcessState();
    }

    // Installs a stand-in for every name; `overrides` sets some: for a handler whether it takes
    // the request, for a URL test whether it applies.
    void installStandIns(const std::map<std::string, bool>& overrides = {}) {
        auto answerOf = [&](std::string_view name, bool answer) {
            const auto it = overrides.find(std::string(name));
            return it == overrides.end() ? answer : it->second;
        };
        for (const ZVBridgeHandlerName name : Cmd::all) {
            const bool routine = isAmong(name.text, kAskedAboutEveryRequest) || isAmong(name.text, kNotes);
            const bool taken = answerOf(name.text, !routine);
            ZVBridgeRouteTable::installHandler(name, [this, name, taken](ZVRouteContext&) {
                ran.emplace_back(name.text);
                return taken ? ZVBridgeHandled::Taken : ZVBridgeHandled::NotTaken;
            });
        }
        for (const ZVBridgeUrlTestName name : ZVBridgeUrlTest::all) {
            const bool applies = answerOf(name.text, false);
            ZVBridgeRouteTable::installUrlTest(name, [this, name, applies](const ZVRouteContext&) {
                ran.emplace_back(name.text);
                return applies;
            });
        }
    }

    // The router's answer for a load the page starts.
    bool pageLoads(const std::string& url, NavigationType type = NavigationType::LinkClicked) {
        ran.clear();
        const bool allowed = page->simulatePageLoad(url, type);
        if (allowed && ownPage) {
            // Back to the screen's own page for the next case.
            const auto kept = ran;
            showOwnPage();
            ran = kept;
        }
        return allowed;
    }
    void showOwnPage() {
        page->loadHTMLString("<html><body>page</body></html>", platform::Url());
        loop->drain();
    }

    // The commands that ran, without the handlers that are asked about every request and the
    // notes every load gets.
    std::vector<std::string> commandsRan() const {
        std::vector<std::string> out;
        for (const auto& name : ran) {
            const bool routine =
                isAmong(name, kAskedAboutEveryRequest) || isAmong(name, kNotes) || isAmong(name, ZVBridgeUrlTest::all);
            if (!routine) out.push_back(name);
        }
        return out;
    }
    bool asked(const std::string& name) const { return std::find(ran.begin(), ran.end(), name) != ran.end(); }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<RouterScreen> screen;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<platform::HeadlessWebView> page;
    std::vector<std::string> ran;
    // Whether a case that loaded returns to the screen's own page.
    bool ownPage = true;
};

struct RouteCase {
    const char* url;
    NavigationType type;
    bool loads;
    std::vector<std::string> commands;
};

TEST_F(RouterTest, EachUrlRunsTheCommandItsRowOrderGives) {
    installStandIns();
    const NavigationType link = NavigationType::LinkClicked;
    const NavigationType other = NavigationType::Other;
    const NavigationType backForward = NavigationType::BackForward;
    const RouteCase cases[] = {
        {"http://appsurl/alert?msg=Hello%20there", link, false, {"alert"}},
        {"http://appsurl/prompt?msg=Sure%3F&cb=answer", other, false, {"prompt"}},
        {"http://appsurl/toggle_bottom_toolbar", link, false, {"toggle_bottom_toolbar"}},
        {"http://appsurl/toggle_top_toolbar", link, false, {"toggle_top_toolbar"}},
        {"http://appsurl/toggle_toolbar", link, false, {"toggle_toolbar"}},
        {"http://appsurl/getjson/jsonObject?callback=cb", link, false, {"processJsonRequest"}},
        {"http://appsurl/getjson/articles/12?callback=cb", link, false, {"getjson/articles"}},
        {"http://appsurl/publish?event=menu", link, false, {"handlePublish"}},
        {"http://appsurl/books/list?callback=cb", link, false, {"processBooksRequest"}},
        {"http://appsurl/customContent/get", link, false, {"processCustomContentRequest"}},
        {"http://appsurl/popover/?url=x", link, false, {"loadPopOverForRequest"}},
        {"http://appsurl/appLaunch?netId=1", link, false, {"appLaunch"}},
        {"http://appsurl/home?params=%7B%7D", link, false, {"home"}},
        {"http://appsurl/nativesharepopup?title=t", link, false, {"nativesharepopup"}},
        {"http://appsurl/addToCal?title=t", link, false, {"addToCal"}},
        {"http://appsurl/trigger/menuOpen", link, false, {"trigger"}},
        {"http://appsurl/imageviewer?index=1", link, false, {"loadPhotoGallery"}},
        {"http://appsurl/closeall", link, false, {"clsoseAllYoutubeVideoPlayer"}},
        {"ios-log:hello%20world", link, false, {"ios-log"}},
        {"http://127.0.0.1:8089/page?open=safari", link, false, {"open=safari"}},
        {"mailto:editor@example.com", link, false, {"mailto"}},
        {"http://appsurl/email", link, false, {"sendEmail"}},
        {"http://appsurl/fb", link, false, {"postToFaceBook"}},
        {"http://appsurl/tw", link, false, {"twitterThis"}},
        {"http://127.0.0.1:8089/6.0/sections/40374", link, false, {"sections"}},
        {"http://127.0.0.1:8089/6.0/favorites/40374", link, false, {"favoritesPage"}},
        {"http://appsurl/page?target=articles", link, false, {"target=articles"}},
        {"http://appsurl/page?target=inAppBrowser", link, false, {"loadInAppBrowserWithRequest"}},
        {"http://appsurl/alert?msg=x&inAppBrowser=true", link, false, {"loadInAppBrowserWithRequest"}},
        // Contains "http://appsurl/video" and no movie extension: the YouTube rule passes it on.
        {"http://appsurl/video?videoURL=http%3A%2F%2Fyoutube.com%2Fwatch", link, false, {"putYoutubePlayerViewInView"}},
        {"http://cdn.example.com/clip.mp4", link, false, {"loadVideoInMoviePlayer"}},
        {"http://youtube.com/watch?v=1", link, false, {"loadVideoInYoutubePlayer"}},
        // Rows that decide nothing but consume.
        {"http://appsurl/crash", link, false, {}},
        {"http://appsurl/preloadImageCache", link, false, {}},
        // Back or forward: every test up to the video rows still runs ...
        {"http://appsurl/alert?msg=x", backForward, false, {"alert"}},
        // ... from there on the request goes to the tail, which takes no command word.
        {"http://appsurl/addToCal?title=t", backForward, false, {}},
        {"about:blank", other, true, {}},
        {"https://example.com/story", link, true, {}},
        // Finish and fetch reports are taken by the screens that have them, not by this one.
        {"http://appsurl/finished", other, false, {}},
        {"http://appsurl/fetch?page=2", link, false, {}},
    };
    platform::LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(pageLoads(c.url, c.type), c.loads);
        EXPECT_EQ(commandsRan(), c.commands);
    }
    // Table test: every row asked only for the handlers and URL tests it declares.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("which it does not declare"), std::string::npos) << line;
}

// A mail address's subject and body are the writer's words: naming the sections, the search or
// an article of the server there opens none of them, the mail is composed.
TEST_F(RouterTest, AMailAddressComposesTheMailWhateverItsSubjectAndBodyName) {
    installStandIns();
    const char* const addresses[] = {
        "mailto:desk%40harbour-gazette.example?subject=From%20the%20sections&body=Hello%20from%20the%20sections",
        "mailto:desk@example.org?subject=Search%20and%20favorites",
        "mailto:desk@example.org?body=Read%20http://127.0.0.1:8089/6.0/article/40374/101/5001",
        "mailto:desk@example.org?body=http://127.0.0.1:8089/6.0/articles/40374/101%20and%20youtube.com/watch?v=1",
        "mailto:desk@example.org?subject=back",
    };
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(pageLoads(address));
        EXPECT_EQ(commandsRan(), std::vector<std::string>{"mailto"});
        // The players close as for every link the page follows.
        EXPECT_TRUE(asked("closeAllPlayers"));
    }
}

TEST_F(RouterTest, HandlersAskedAboutEveryRequestStopTheRunWhenTheyTakeIt) {
    installStandIns({{"hashRequest", true}});
    EXPECT_FALSE(pageLoads("http://appsurl/gethash/key?callback=cb"));
    EXPECT_TRUE(asked("favRelatedRequest"));
    EXPECT_TRUE(asked("hashRequest"));
    // The handlers after it are not asked.
    EXPECT_FALSE(asked("documentRequest"));
    EXPECT_FALSE(asked("closeAllPlayers"));
}

TEST_F(RouterTest, PlayersCloseForEveryRequestThatPassesTheIssueRules) {
    installStandIns();
    // The issue rules are asked about bridge commands only; a page address passes them unasked.
    EXPECT_TRUE(pageLoads("https://example.com/story"));
    EXPECT_FALSE(asked("shouldDeleteDownloadedIssueForRequest"));
    EXPECT_TRUE(asked("closeAllPlayers"));
    EXPECT_FALSE(pageLoads("http://appsurl/unknownCommand"));
    EXPECT_TRUE(asked("shouldDeleteDownloadedIssueForRequest"));
    EXPECT_TRUE(asked("closeAllPlayers"));
}

TEST_F(RouterTest, VideoViewerTakesMoviesWhenTheScreenClaimsThem) {
    installStandIns({{"shouldLoadVideoForRequest", true}});
    EXPECT_FALSE(pageLoads("http://appsurl/videoviewer?videoURL=a.mp4"));
    EXPECT_EQ(commandsRan(), std::vector<std::string>{"videoViewer"});
}

TEST_F(RouterTest, InterstitialAdTakesTheRequestBeforeTheCommandOnlyWhenOneIsDue) {
    // Due and taken: the navigation is cancelled and no command runs.
    installStandIns({{"isAdsGetLoaded", true}, {"shouldLoadAdWithBackUpRequest", true}});
    EXPECT_FALSE(pageLoads("http://appsurl/imageviewer?index=2"));
    EXPECT_EQ(commandsRan(), std::vector<std::string>{});
    // Not due: the interstitial is not even asked to take the request, and the command runs.
    installStandIns({{"isAdsGetLoaded", false}, {"shouldLoadAdWithBackUpRequest", true}});
    EXPECT_FALSE(pageLoads("http://appsurl/imageviewer?index=2"));
    EXPECT_FALSE(asked("shouldLoadAdWithBackUpRequest"));
    EXPECT_EQ(commandsRan(), std::vector<std::string>{"loadPhotoGallery"});
}

TEST_F(RouterTest, GenericBackendCallsGoToTheirHandlerAtTheTail) {
    installStandIns({{"handleGenericAppsURLRequest", true}});
    EXPECT_FALSE(pageLoads("http://appsurl/v1.0/users/me?callback=cb"));
    EXPECT_TRUE(asked("handleGenericAppsURLRequest"));
}

TEST_F(RouterTest, ScreenOperationsRunForTheirUrls) {
    installStandIns();
    EXPECT_FALSE(pageLoads("http://appsurl/error?msg=Could%20not%20load"));
    EXPECT_FALSE(pageLoads("http://127.0.0.1:8089/6.0/feedback/40374"));
    EXPECT_FALSE(pageLoads("http://127.0.0.1:8089/6.0/about/40374"));
    EXPECT_FALSE(pageLoads("http://appsurl/refresh?callback=cb"));
    EXPECT_EQ(screen->calls,
              (std::vector<std::string>{
                  "failedWithErrorMessage:Could not load",
                  "loadViewControllerWithURLString:http://127.0.0.1:8089/6.0/feedback/40374|" +
                      ZVLocalizedString("FeedbackPageTitle"),
                  "loadViewControllerWithURLString:http://127.0.0.1:8089/6.0/about/40374|" + ZVLocalizedString("AboutPageTitle"),
                  "processRefreshRequest",
              }));
}

TEST_F(RouterTest, ACommunityLinkOpensTheCommunityScreenOnceItsPageHasLoaded) {
    installStandIns();
    const std::string community = "http://127.0.0.1:8089/6.0/community/40374";
    // Loaded by the page itself (not a click), the address is no way to the community screen.
    EXPECT_TRUE(pageLoads(community, NavigationType::Other));
    loop->drain();
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    EXPECT_FALSE(pageLoads(community));
    EXPECT_EQ(commandsRan(), std::vector<std::string>{});
    loop->drain();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto* social = dynamic_cast<ZVViewController*>(nav->topViewController());
    ASSERT_NE(social, nullptr);
    EXPECT_EQ(social->className(), "ZVSocialViewController");
    ASSERT_NE(social->webView, nullptr);
    EXPECT_EQ(social->webView->request().url.absoluteString(), community);
    EXPECT_TRUE(screen->view().isUserInteractionEnabled());
}

TEST_F(RouterTest, CategoryAndListLinksDependOnTheScreenKind) {
    installStandIns();
    ZVUtilities::getAppDelegate().setHomePageType(0);
    // On a screen that is no article list, a list link opens one after the router has answered.
    EXPECT_FALSE(pageLoads("http://127.0.0.1:8089/6.0/articles/40374/7"));
    EXPECT_EQ(commandsRan(), std::vector<std::string>{});

    auto list = std::make_shared<ZVArticlesViewController>();
    nav->pushViewController(list, false);
    page->setDelegate(list.get());
    // On an article list a category link goes back, and the router lets its own list links
    // through to the list: one with query parameters loads in place, one without opens a list.
    EXPECT_FALSE(pageLoads("http://127.0.0.1:8089/6.0/categories/40374/7"));
    EXPECT_EQ(commandsRan(), std::vector<std::string>{"articlesBack"});
    EXPECT_TRUE(pageLoads("http://127.0.0.1:8089/6.0/articles/40374/8?page=2"));
    EXPECT_EQ(commandsRan(), std::vector<std::string>{});
    EXPECT_FALSE(pageLoads("http://127.0.0.1:8089/6.0/articles/40374/8"));
    EXPECT_EQ(commandsRan(), std::vector<std::string>{});
    page->setDelegate(screen.get());
}

TEST(BridgeRouteTable, ScreensTakeTheirOwnCommandsAfterTheRouter) {
    ZVArticlesViewController list;
    ZVViewController plain;
    const struct {
        const ZVViewController* screen;
        const char* url;
        bool takes;
    } cases[] = {
        {&list, "http://appsurl/finished", true},
        {&list, "http://appsurl/fetch?page=2", true},
        {&list, "http://appsurl/next", false},
        {&plain, "http://appsurl/finished", false},
        {&plain, "http://appsurl/fetch", false},
    };
    for (const auto& c : cases) {
        const auto command = zvtest::bridgeCommand(platform::UrlRequest(platform::Url(c.url)));
        EXPECT_EQ(ZVBridgeRouteTable::screenTakesCommandAfterRouter(*c.screen, command ? &*command : nullptr, c.url), c.takes)
            << c.url;
    }
}

TEST_F(RouterTest, BackGoesBackByTheBackIndexOrOne) {
    installStandIns();
    const struct {
        const char* url;
        const char* call;
    } cases[] = {
        {"http://appsurl/back", "navigateBack:1"},
        {"http://appsurl/back?backIndex=0", "navigateBack:1"},
        {"http://appsurl/back?backIndex=3", "navigateBack:3"},
        {"http://appsurl/back?backIndex=x", "navigateBack:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        screen->calls.clear();
        screen->needPopAnimation = false;
        EXPECT_FALSE(pageLoads(c.url));
        EXPECT_EQ(screen->calls, std::vector<std::string>{c.call});
        EXPECT_TRUE(screen->needPopAnimation);
        EXPECT_TRUE(ZVUtilities::getAppDelegate().popControllerAnimation());
    }
}

TEST_F(RouterTest, DeviceInfoAnswersTheCallbackOrTheDefaultFunction) {
    installStandIns();
    EXPECT_FALSE(pageLoads("http://appsurl/deviceinfo?callback=gotInfo"));
    EXPECT_FALSE(pageLoads("http://appsurl/deviceinfo"));
    EXPECT_FALSE(pageLoads("http://appsurl/deviceinfo?callback=alert(document.cookie)//"));
    const auto& scripts = page->scriptHistory();
    ASSERT_EQ(scripts.size(), 2u);
    ASSERT_EQ(scripts[0].rfind("oTmpl.gotInfo({", 0), 0u) << scripts[0];
    ASSERT_EQ(scripts[1].rfind("_callback({", 0), 0u) << scripts[1];
    const auto info = platform::parseJson(scripts[0].substr(14, scripts[0].size() - 15));
    ASSERT_TRUE(info && info->is_object());
    EXPECT_TRUE(info->contains("device_id"));
}

TEST_F(RouterTest, UnknownBridgeCommandsAreConsumedAndNamed) {
    installStandIns();
    platform::LogCapture log;
    EXPECT_FALSE(pageLoads("http://appsurl/doSomethingNew?token=secret123"));
    EXPECT_TRUE(log.contains("[BRIDGE] unknown command http://appsurl/doSomethingNew consumed"));
    EXPECT_FALSE(log.contains("secret123"));
}

TEST_F(RouterTest, CommandsWithoutAPerformerAreConsumedAndLogged) {
    // Nothing installed: the performers of these commands are not part of this build.
    platform::LogCapture log;
    EXPECT_FALSE(pageLoads("http://appsurl/alert?msg=hi"));
    EXPECT_TRUE(log.contains("[BRIDGE] alert: no handler in this build; http://appsurl/alert consumed"));
    EXPECT_FALSE(pageLoads("http://appsurl/v1.0/items"));
    EXPECT_TRUE(log.contains("[BRIDGE] handleGenericAppsURLRequest: no handler in this build"));
    // An ordinary link still loads.
    EXPECT_TRUE(pageLoads("https://example.com/story"));
}

TEST_F(RouterTest, LogLinesNameTheCommandNeverItsQuery) {
    installStandIns({{"appContextRequest", true}});
    platform::LogCapture log;
    EXPECT_FALSE(pageLoads("http://appsurl/setAppContext?context=%7B%22token%22%3A%22abc%22%7D&callback=cb"));
    EXPECT_TRUE(log.contains("ZVViewController request url : http://appsurl/setAppContext"));
    EXPECT_FALSE(log.contains("abc"));
}

TEST_F(RouterTest, ExternalLinksOpenOnTheDesktopOnlyForWebAndMail) {
    installStandIns();
    platform::Application::shared().setOutsideOpener(std::make_shared<platform::RecordingOutsideOpener>());
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.com/story?external=true", true},
        {"http://appsurl/alert?msg=Hi&external=true", true},  // opened, no alert
        {"mailto:editor@example.com?external=true", true},
        {"file:///etc/passwd?external=true", false},
        {"ssh://example.com/?external=true", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_FALSE(pageLoads(c.url));
        const auto& opened = platform::Application::shared().openedURLs();
        EXPECT_EQ(!opened.empty() && opened.back() == c.url, c.opened);
        EXPECT_EQ(commandsRan(), std::vector<std::string>{});
        // What is not handed on is told.
        loop->drain();
        const auto alerts = platform::AlertView::visibleAlerts();
        EXPECT_EQ(alerts.size(), c.opened ? 0u : 1u);
        for (const auto& alert : alerts) {
            EXPECT_EQ(alert->title(), "Not opened");
            alert->dismissWithClickedButtonIndex(0, false);
        }
    }
    platform::Application::shared().setOutsideOpener(nullptr);
}

TEST_F(RouterTest, ALinkToThePageOnTopIsRefused) {
    installStandIns();
    EXPECT_FALSE(pageLoads("http://127.0.0.1:8089/6.0/categories/40374"));
    EXPECT_TRUE(ran.empty());
}

TEST_F(RouterTest, LoadsOfAScreenThatIsNotOnTopGoThroughUnchangedAndItsCommandsAreConsumed) {
    installStandIns();
    nav->pushViewController(std::make_shared<platform::ViewController>(), false);
    // A command let through would go to the network and replace the page with the error answer.
    EXPECT_FALSE(pageLoads("http://appsurl/alert?msg=hi"));
    EXPECT_FALSE(pageLoads("HTTP://AppsURL/finished"));
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(pageLoads("http://127.0.0.1:8089/6.0/other/page.html"));
}

TEST_F(RouterTest, PagesThatAreNotOursGetNoCommand) {
    installStandIns();
    // An outside page shown in the web view (followed from a link).
    page->loadRequest(platform::UrlRequest(platform::Url("https://outside.example.com/")));
    loop->drain();
    ownPage = false;
    ASSERT_FALSE(zvtest::showsOwnPage(*page));
    platform::LogCapture log;
    platform::Application::shared().setOutsideOpener(std::make_shared<platform::RecordingOutsideOpener>());
    EXPECT_FALSE(pageLoads("http://appsurl/alert?msg=hi"));
    // Not a bridge load, and no command of an outside page: another program's link, told.
    EXPECT_FALSE(pageLoads("ios-log:hello"));
    // An address that only carries the bridge's name in its path is no command: an ordinary link.
    EXPECT_TRUE(pageLoads("https://outside.example.com/appsurl/books/list"));
    // The outside page's links follow the one link rule: the desktop's browser, the composer.
    EXPECT_FALSE(pageLoads("https://outside.example.com/next?external=true"));
    EXPECT_FALSE(pageLoads("mailto:someone@example.com"));
    loop->drain();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(platform::Application::shared().openedURLs(),
              std::vector<std::string>{"https://outside.example.com/next?external=true"});
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::topAlert()->title(), "Not opened");
    ASSERT_TRUE(platform::MailComposer::topComposer());
    platform::MailComposer::topComposer()->cancel();
    platform::MailComposer::resetForTesting();
    platform::Application::shared().setOutsideOpener(nullptr);
    EXPECT_TRUE(log.contains("bridge call refused from a page that is not ours"));
}

// Addresses that carry a command's text in their path or query, on another site or on a host or
// spelling that only looks like the bridge, as a page's main frame might be sent to them (its own
// form, a reload, a link). None is a command.
const char* const kAddressesCarryingCommands[] = {
    "http://ads.example.test/go?to=http://appsurl/reset",
    "http://ads.example.test/http://appsurl/reset",
    "http://ads.example.test/go?to=http%3A%2F%2Fappsurl%2Freset",
    "http://ads.example.test/form?q=http://appsurl/addhash?key=k%26value=stolen",
    "http://ads.example.test/x?next=http://appsurl/remoteAdhocURL?url=http://127.0.0.1:9/",
    "http://ads.example.test/x?next=http://appsurl/document/download?url=http://127.0.0.1:9/zl-evil.sh",
    "http://ads.example.test/x/http://appsurl/alert?msg=hi",
    "http://ads.example.test/x?u=http://appsurl/getcontact",
    "http://ads.example.test/x?u=http://appsurl/getjson/jsonObject",
    "http://ads.example.test/x?u=http://appsurl/home&v=http://appsurl/trigger/menu",
    "http://ads.example.test/x?u=http://appsurl/popover/?url=x",
    "http://ads.example.test/x?u=http://appsurl/imageviewer?list=a",
    "http://ads.example.test/x?u=http://appsurl/email&v=http://appsurl/fb&w=http://appsurl/tw",
    "http://ads.example.test/x?u=http://appsurl/deviceinfo&v=http://appsurl/back",
    "http://ads.example.test/x?u=http://appsurl/refresh?type=1",
    "http://ads.example.test/x?u=http://appsurl/download/40374?x=1&v=http://appsurl/delete/40374?x=1",
    "http://ads.example.test/x?u=http://appsurl/addFav&v=http://appsurl/setICloud?key=k",
    "http://ads.example.test/x?u=http://appsurl/analytics/customEvent&v=http://appsurl/capture",
    "http://ads.example.test/x?u=http://appsurl/notifications/getjson/0/1&v=http://appsurl/saveImage",
    "http://ads.example.test/x?u=http://appsurl/networkStatus&v=http://appsurl/v1.0/items",
    "http://ads.example.test/appsurl/books/add",
    "http://ads.example.test/appsurl/customContent/get",
    "http://ads.example.test/appsurl/feedback/send",
    "http://ads.example.test/appsurl/crash",
    "http://ads.example.test/x?u=http://appsurl/finished&v=http://appsurl/next",
    "http://appsurl.evil.test/reset",
    "http://xappsurl/reset",
    "https://appsurl/reset",
    "HTTP://APPSURL/reset",
    "http://APPSURL/addhash?key=k&value=stolen",
    "http://appsurl:80/reset",
    "http://appsurl@ads.example.test/reset",
    "http://ads.example.test@appsurl/reset",
};

TEST_F(RouterTest, AddressesThatOnlyCarryACommandRunNone) {
    installStandIns();
    for (const NavigationType type : {NavigationType::LinkClicked, NavigationType::FormSubmitted,
                                      NavigationType::Reload, NavigationType::Other}) {
        for (const char* url : kAddressesCarryingCommands) {
            SCOPED_TRACE(std::string(url) + " navigation " + std::to_string(static_cast<int>(type)));
            // Whatever the answer, nothing was run: no command, and no handler of commands was
            // even asked (they are asked about bridge commands only).
            const bool bridgeHost = platform::WebView::isBridgeUrl(platform::Url(url));
            EXPECT_EQ(pageLoads(url, type), !bridgeHost);
            EXPECT_EQ(commandsRan(), std::vector<std::string>{});
            for (const ZVBridgeHandlerName name : kAskedAboutEveryRequest) {
                if (name == Cmd::handleGenericRequest || name == Cmd::stackedScreens) continue;  // page URLs
                EXPECT_FALSE(asked(std::string(name.text))) << name.text;
            }
        }
    }
    // The same commands from our own page still run.
    EXPECT_FALSE(pageLoads("http://appsurl/alert?msg=hi"));
    EXPECT_EQ(commandsRan(), std::vector<std::string>{"alert"});
    EXPECT_FALSE(pageLoads("http://appsurl/books/add"));
    EXPECT_EQ(commandsRan(), std::vector<std::string>{"processBooksRequest"});
}

// The same through the real handlers: the addresses naming reset, addhash, remoteAdhocURL and
// document/download change nothing and answer nothing.
TEST_F(RouterTest, AddressesThatOnlyCarryACommandChangeNothingThroughTheRealHandlers) {
    installBridgeHandlers();
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    auto& delegate = ZVUtilities::getAppDelegate();
    for (const char* url : kAddressesCarryingCommands) {
        SCOPED_TRACE(url);
        const size_t scripts = page->scriptHistory().size();
        pageLoads(url, NavigationType::FormSubmitted);
        loop->drain();
        EXPECT_EQ(delegate.navController(), nav) << "the reader was reset";
        EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
        EXPECT_FALSE(ZVPageKeyValueStore::valueForKey("k"));
        EXPECT_TRUE(ZLDocumentRequestHandler::sharedHandler().requestQueue().empty());
        EXPECT_FALSE(ZLDocumentRequestHandler::sharedHandler().downloadIsInProgress());
        EXPECT_EQ(page->scriptHistory().size(), scripts) << "the page was answered";
        EXPECT_EQ(nav->viewControllers().size(), 1u);
    }
    // Our page's own command does run.
    EXPECT_FALSE(pageLoads("http://appsurl/addhash?key=k&value=kept"));
    EXPECT_EQ(ZVPageKeyValueStore::valueForKey("k"), "kept");
}

// Table test: a row may name a handler or URL test only by a constant of ZVBridgeCommands.h, and
// every row has its handlers and URL tests at launch.
TEST(BridgeRouteTable, TableTestEveryRowNamesItsHandlersByTheirConstants) {
    for (const ZVBridgeRoute& row : ZVBridgeRouteTable::rows()) {
        for (const ZVBridgeHandlerName name : row.handlers)
            EXPECT_TRUE(isBridgeHandlerName(name.text))
                << "row " << row.row << " (" << row.name << ") asks for the handler \"" << name.text
                << "\", which has no constant in ZVBridgeCommands.h";
        for (const ZVBridgeUrlTestName name : row.urlTests)
            EXPECT_TRUE(isBridgeUrlTestName(name.text))
                << "row " << row.row << " (" << row.name << ") asks for the URL test \"" << name.text
                << "\", which has no constant in ZVBridgeCommands.h";
    }
    // A name without a constant cannot be installed either.
    platform::LogCapture log;
    EXPECT_FALSE(ZVBridgeRouteTable::installHandler(ZVBridgeHandlerName{"notACommand"},
                                                    [](ZVRouteContext&) { return ZVBridgeHandled::Taken; }));
    EXPECT_FALSE(ZVBridgeRouteTable::hasHandler(ZVBridgeHandlerName{"notACommand"}));
    EXPECT_TRUE(log.contains("[BRIDGE] handler notACommand refused"));

    ZVBridgeRouteTable::resetHandlers();
    installBridgeHandlers();
    const auto missing = ZVBridgeRouteTable::rowsWithoutHandlers();
    std::string listing;
    for (const auto& line : missing) listing += "  " + line + "\n";
    // Every row has its handlers and URL tests at launch.
    EXPECT_TRUE(missing.empty()) << "Rows without a handler at launch (" << missing.size() << "):\n" << listing;
    ZVBridgeRouteTable::resetHandlers();
}

TEST(BridgeRouteTable, RowsWithoutHandlersNameWhatIsMissing) {
    ZVBridgeRouteTable::resetHandlers();
    auto lineOf = [](int row) {
        for (const auto& line : ZVBridgeRouteTable::rowsWithoutHandlers())
            if (line.rfind(std::to_string(row) + " ", 0) == 0) return line;
        return std::string();
    };
    EXPECT_EQ(lineOf(36), "36 alert: alert");
    EXPECT_EQ(lineOf(45), "45 videoViewer: videoViewer, loadVideoInYoutubePlayer, loadVideoInMoviePlayer, "
                          "isAdsGetLoaded, shouldLoadAdWithBackUpRequest, shouldLoadVideoForRequest");
    // Rows that act themselves need nothing.
    EXPECT_EQ(lineOf(59), "");
    ZVBridgeRouteTable::installHandler(Cmd::alert, [](ZVRouteContext&) { return ZVBridgeHandled::Taken; });
    ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTest::shouldLoadVideoForRequest,
                                       [](const ZVRouteContext&) { return false; });
    EXPECT_EQ(lineOf(36), "");
    EXPECT_EQ(lineOf(45), "45 videoViewer: videoViewer, loadVideoInYoutubePlayer, loadVideoInMoviePlayer, "
                          "isAdsGetLoaded, shouldLoadAdWithBackUpRequest");
    ZVBridgeRouteTable::resetHandlers();
}

TEST(BridgeRouteTable, TheSystemsYesOrNoReadsAsTakenOrNot) {
    EXPECT_EQ(fromShouldLoad(false), ZVBridgeHandled::Taken);
    EXPECT_EQ(fromShouldLoad(true), ZVBridgeHandled::NotTaken);
}

// Table test: the commands screens take themselves are named by constants, and each screen gets
// its own word at its own step.
TEST(BridgeRouteTable, TableTestScreenCommandsAreNamedAndFoundByScreenAndStep) {
    for (const ZVScreenCommand& command : ZVBridgeRouteTable::screenCommands()) {
        EXPECT_TRUE(isBridgeScreenCommand(command.word)) << "the screen command \"" << command.word << "\" ("
                                                         << command.does << ") has no constant in ZVBridgeCommands.h";
        EXPECT_FALSE(command.does.empty()) << command.word;
    }
    using Screen = ZVBridgeScreen;
    using Step = ZVBridgeStep;
    namespace Word = ZVBridgeScreenCommand;
    const struct {
        Screen screen;
        Step step;
        const char* url;
        std::string_view word;  // empty: none
    } cases[] = {
        {Screen::PageView, Step::BeforeRouter, "http://appsurl/finished", Word::finished},
        {Screen::PageView, Step::BeforeRouter, "http://appsurl/next", {}},
        {Screen::Home, Step::BeforeRouter, "http://appsurl/finished?x=1", Word::finished},
        {Screen::Home, Step::BeforeRouter, "http://appsurl/download/40374", Word::download},
        // A download with a query is no command of the home screen.
        {Screen::Home, Step::BeforeRouter, "http://appsurl/download/40374?full=1", {}},
        {Screen::Home, Step::BeforeRouter, "http://appsurl/next", {}},
        {Screen::Home, Step::AfterRouter, "http://appsurl/next", Word::next},
        {Screen::Home, Step::AfterRouter, "http://appsurl/prev", Word::prev},
        {Screen::Home, Step::AfterRouter, "http://127.0.0.1:8089/php_json/ads/fullpageImage?id=3", Word::fullPageAd},
        {Screen::Home, Step::AfterRouter, "http://appsurl/fetch", {}},
        {Screen::ArticleList, Step::AfterRouter, "http://appsurl/fetch?page=2", Word::fetch},
        {Screen::Search, Step::AfterRouter, "http://appsurl/finished", Word::finished},
        {Screen::ArticleList, Step::BeforeRouter, "http://appsurl/finished", {}},
        {Screen::Social, Step::AfterRouter, "http://appsurl/shout", Word::shout},
        {Screen::Social, Step::AfterRouter, "http://appsurl/shout?x=1", Word::shout},
        {Screen::Social, Step::AfterRouter, "http://127.0.0.1:8089/6.0/php_json/location/40374", Word::location},
        {Screen::Social, Step::BeforeRouter, "http://appsurl/shout", {}},
        {Screen::Home, Step::AfterRouter, "http://appsurl/shout", {}},
    };
    for (const auto& c : cases) {
        const auto made = zvtest::bridgeCommand(platform::UrlRequest(platform::Url(c.url)));
        const ZVScreenCommand* command = ZVBridgeRouteTable::screenCommandFor(c.screen, c.step, made ? &*made : nullptr, c.url);
        EXPECT_EQ(command ? command->word : std::string_view(), c.word) << c.url;
    }
}

TEST(BridgeRouteTable, RowsAreNumberedInOrderAndEndWithTheTail) {
    const auto& rows = ZVBridgeRouteTable::rows();
    ASSERT_EQ(rows.size(), 85u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].row, static_cast<int>(i) + 1);
    EXPECT_EQ(rows.back().name, "tail");
}

TEST(BridgeRouteTable, CommandWordsLeaveQueriesOut) {
    const struct {
        const char* url;
        const char* word;
    } cases[] = {
        {"http://appsurl/setOAuthProvider?token=x", "http://appsurl/setOAuthProvider"},
        {"http://appsurl/gethash/key?callback=cb", "http://appsurl/gethash"},
        {"http://APPSURL/alert", "http://appsurl/alert"},
        {"http://appsurl/", "http://appsurl/"},
        {"https://example.com/a/b?q=1#f", "https://example.com/a/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZVBridgeRouteTable::commandWordOf(platform::Url(c.url)), c.word) << c.url;
}

}  // namespace
