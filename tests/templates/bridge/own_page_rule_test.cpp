// Whose page may send a command is decided in one place for every screen that hosts a web view:
// the web view's rule of our page (with what the screen declared for its view), which the page's
// own loads and the program's routing on a page's behalf both pass. Every screen kind below is
// asked the same command three ways; only our own page's reaches a handler, and an address that
// merely looks like the bridge's is never taken for it.

#include <gtest/gtest.h>
#include "support/WebViewForTests.h"

#include "support/PageCommandFixture.h"

#include "core/ZVBridgeCommandUrl.h"
#include "core/ZVPageKeyValueStore.h"
#include "engagement/InAppBrowserController.h"
#include "engagement/ZVMoreOfferViewer.h"
#include "platform/Log.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/Window.h"
#include "screens/ZLNativeUIView.h"
#include "screens/ZVCustomPopover.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVScreenKind.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::NavigationType;

// Only the rule says whose page asks, and only about a load in hand: nothing outside the web views
// and ZVPageLoad can ask a web view whether its page is ours or whether it accepts a command, and a
// command is made only for the page that may send it (or for the natively drawn page's own
// reports), never from an address's text alone.
template <class Web>
concept AsksWhosePageItShows = requires(const Web& web) { web.showsOwnPage(); };
template <class Web>
concept AsksWhetherItAccepts = requires(const Web& web, const platform::Url& url) { web.acceptsCommand(url); };
template <class Command>
concept MadeFromTheAddressAlone =
    requires(const platform::UrlRequest& request) { Command::ofProgram(request); } ||
    requires(const platform::UrlRequest& request) { Command::spelled(request); } ||
    requires(const platform::Url& url) { Command::isCommand(url, "finished"); } ||
    std::is_constructible_v<Command, platform::UrlRequest>;
static_assert(!AsksWhosePageItShows<platform::WebView> && !AsksWhosePageItShows<platform::HeadlessWebView>);
static_assert(!AsksWhetherItAccepts<platform::WebView> && !AsksWhetherItAccepts<platform::HeadlessWebView>);
static_assert(!MadeFromTheAddressAlone<ZVBridgeCommandUrl>);
static_assert(!std::is_constructible_v<ZVPageLoad, std::optional<ZVBridgeCommandUrl>, bool>);

// An address and what is expected of it (it loads; it is a command).
struct AddressCase {
    const char* url;
    bool expected;
};

// A value the page stored; a page that reaches the stored-value handler is answered with it.
const std::string kSecret = "kept-4c1d";
const std::string kAsk = "http://appsurl/gethash/shelf";

class OwnPageRule : public zvtest::PageCommandTest {
protected:
    void SetUp() override {
        PageCommandTest::SetUp();
        ASSERT_TRUE(ZVPageKeyValueStore::setValueForKey(kSecret, "shelf"));
        // Outside pages stay in the web view that shows them (the link tests would open them in
        // the in-app browser instead).
        ZVBridgeRouteTable::removeUrlTest(ZVBridgeUrlTest::isExternalLink);
    }

    struct Host {
        std::shared_ptr<platform::WebViewDelegate> keep;
        platform::WebViewDelegate* delegate = nullptr;
        std::shared_ptr<platform::HeadlessWebView> page;
    };
    using Make = std::function<Host()>;

    // A page of the screen's view showing our own page, or an outside one. The page is loaded
    // before the screen hears of it: the test is what the page sends afterwards.
    static void show(Host& host, bool ours) {
        if (ours) host.page->loadHTMLString("<html><body>ours</body></html>", platform::Url());
        else host.page->loadRequest(platform::UrlRequest(platform::Url("https://outside.example.com/story")));
    }
    static Host hosted(std::shared_ptr<platform::WebViewDelegate> screen, std::shared_ptr<platform::HeadlessWebView> page = nullptr) {
        Host host;
        host.delegate = screen.get();
        host.keep = std::move(screen);
        host.page = page ? std::move(page) : std::make_shared<platform::HeadlessWebView>();
        return host;
    }

    // Whether the page was answered with the stored value.
    static bool answered(const platform::HeadlessWebView& page) {
        for (const auto& script : page.scriptHistory())
            if (script.find(kSecret) != std::string::npos) return true;
        return false;
    }

    // The screen kinds, each as it hosts its page.
    std::vector<std::pair<std::string, Make>> screens() {
        std::vector<std::pair<std::string, Make>> made;
        for (const ZVScreenKind kind : {ZVScreenKind::Template, ZVScreenKind::Home, ZVScreenKind::Articles,
                                        ZVScreenKind::Article, ZVScreenKind::Search, ZVScreenKind::Favorites,
                                        ZVScreenKind::Sections, ZVScreenKind::Social, ZVScreenKind::Generic,
                                        ZVScreenKind::Book}) {
            made.emplace_back(screenKindName(kind), [kind] {
                std::shared_ptr<ZVViewController> screen =
                    kind == ZVScreenKind::Template ? std::make_shared<zvtest::PageScreen>() : makeScreenOfKind(kind);
                return hosted(screen);
            });
        }
        made.emplace_back("popover", [] {
            auto popover = std::make_shared<ZVCustomPopover>();
            auto page = std::make_shared<platform::HeadlessWebView>();
            popover->popOverWebView = page;
            return hosted(popover, page);
        });
        made.emplace_back("section menu", [] {
            auto menu = std::make_shared<ZVSectionViewController>();
            return hosted(menu);
        });
        made.emplace_back("in-app browser", [] { return hosted(std::make_shared<InAppBrowserController>()); });
        return made;
    }
};

TEST_F(OwnPageRule, OnlyOurPagesCommandReachesAHandlerOnEveryScreen) {
    for (const auto& [name, make] : screens()) {
        SCOPED_TRACE(name);
        // Our page sends the command: answered.
        {
            Host host = make();
            ASSERT_NE(host.delegate, nullptr);
            show(host, true);
            loop->drain();
            host.page->setDelegate(host.delegate);
            host.page->clearHistory();
            EXPECT_FALSE(host.page->simulatePageLoad(kAsk, NavigationType::LinkClicked));
            EXPECT_TRUE(answered(*host.page)) << "our page's command did not reach its handler";
            host.page->setDelegate(nullptr);
        }
        // An outside page sends the same command, itself or through the program on its behalf
        // (a toolbar's or the menu's command routed to the page shown).
        {
            Host host = make();
            show(host, false);
            loop->drain();
            ASSERT_FALSE(zvtest::showsOwnPage(*host.page));
            host.page->setDelegate(host.delegate);
            host.page->clearHistory();
            for (NavigationType type : {NavigationType::LinkClicked, NavigationType::Other})
                EXPECT_FALSE(host.page->simulatePageLoad(kAsk, type));
            host.delegate->shouldStartLoad(*host.page, platform::UrlRequest(platform::Url(kAsk)), NavigationType::LinkClicked);
            loop->drain();
            EXPECT_FALSE(answered(*host.page)) << "an outside page's command reached a handler";
            // Addresses that only look like the bridge's are no command, from any page.
            host.page->clearHistory();
            for (const char* lookalike : {"http://x/appsurl/gethash/shelf", "http://appsurl.evil/gethash/shelf",
                                          "http://x.test/?u=http://appsurl/gethash/shelf"}) {
                host.page->simulatePageLoad(lookalike, NavigationType::LinkClicked);
                host.delegate->shouldStartLoad(*host.page, platform::UrlRequest(platform::Url(lookalike)),
                                               NavigationType::LinkClicked);
            }
            loop->drain();
            EXPECT_FALSE(answered(*host.page)) << "a lookalike address was taken for a command";
            host.page->setDelegate(nullptr);
        }
        loop->drain();
    }
}

TEST_F(OwnPageRule, AnOutsidePagesLinkThatOnlyNamesTheBridgeLoadsAsALink) {
    page->loadRequest(platform::UrlRequest(platform::Url("https://outside.example.com/story")));
    loop->drain();
    ASSERT_FALSE(zvtest::showsOwnPage(*page));
    const AddressCase cases[] = {
        {"http://x.test/appsurl/gethash/shelf", true},
        {"http://appsurl.evil/gethash/shelf", true},
        {"https://outside.example.com/?next=http://appsurl/reset", true},
        {"http://appsurl/gethash/shelf", false},
        {"https://APPSURL./gethash/shelf", false},
    };
    for (const auto& c : cases) {
        page->clearHistory();
        EXPECT_EQ(page->simulatePageLoad(c.url, NavigationType::LinkClicked), c.expected) << c.url;
        EXPECT_FALSE(answered(*page)) << c.url;
        loop->drain();
    }
}

// What a screen declares about its view goes to the one rule: a view whose pages are never ours
// (a sign-in page, the URL screen's outside page, the workspace page off its host) refuses even a
// page the own-page policy would accept, and a view that shows an outside page on purpose takes
// the one command it declared from it, nothing else.
TEST_F(OwnPageRule, AScreensDeclaredRuleIsTheRulesNotTheScreens) {
    platform::WebView::setOwnPagePolicy([](const platform::Url& url) { return url.host() == "127.0.0.1"; });
    const std::string ours = "http://127.0.0.1:8089/6.0/categories/40374";
    {
        auto view = std::make_shared<platform::HeadlessWebView>();
        view->setPageRule({.ownPagesOnly = [](const platform::Url&) { return false; }, .outsidePageCommands = {}});
        view->loadRequest(platform::UrlRequest(platform::Url(ours)));
        loop->drain();
        EXPECT_FALSE(zvtest::showsOwnPage(*view));
        EXPECT_FALSE(ZVBridgeCommandUrl::sentBy(*view, platform::UrlRequest(platform::Url(kAsk))));
    }
    {
        auto window = std::make_shared<platform::Window>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        auto offers = std::make_shared<ZVMoreOfferViewer>("ZVMoreOfferViewer");
        offers->setWebRequest(platform::UrlRequest::withString("https://offers.example.org/"));
        screen->presentViewController(offers, false);
        offers->view();
        loop->drain();
        auto& offersPage = static_cast<platform::HeadlessWebView&>(*offers->webView);
        ASSERT_FALSE(zvtest::showsOwnPage(offersPage));
        offersPage.clearHistory();
        for (const char* other : {"http://appsurl/closeall", "http://appsurl/close2", kAsk.c_str()}) {
            EXPECT_FALSE(offersPage.simulatePageLoad(other, NavigationType::LinkClicked)) << other;
            EXPECT_FALSE(ZVBridgeCommandUrl::sentBy(offersPage, platform::UrlRequest(platform::Url(other)))) << other;
        }
        EXPECT_TRUE(offers->presentingViewController());
        EXPECT_FALSE(offersPage.simulatePageLoad("http://appsurl/close", NavigationType::LinkClicked));
        loop->drain();
        EXPECT_FALSE(offers->presentingViewController()) << "the offers page's declared close did not close it";
    }
    platform::WebView::setOwnPagePolicy(nullptr);
}

// The natively drawn page is the program's own: its own reports, and nothing else, are commands.
TEST_F(OwnPageRule, ANativePageMakesACommandOfItsOwnReportsOnly) {
    auto native = std::make_shared<ZLNativeUIView>();
    native->photoViewerUrl = platform::Url("http://appsurl/imageviewer?index=2");
    const AddressCase cases[] = {
        {"http://appsurl/finished", true},
        {"http://appsurl/imageviewer?index=2", true},
        {"http://appsurl/imageviewer?index=3", false},
        {"http://appsurl/gethash/shelf", false},
        {"http://appsurl/reset", false},
        {"https://outside.example.com/?u=http://appsurl/finished", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(native->reportOf(platform::UrlRequest(platform::Url(c.url))).has_value(), c.expected) << c.url;
}

}  // namespace
