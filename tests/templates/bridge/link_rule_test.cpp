// One link rule for every page the reader shows: each page kind follows each kind of link, once,
// as a person clicks it, and the link opens in place, in the in-app browser, as a deep link, in
// the mail composer, or is told "Not opened" — exactly one of them, never nothing. Whether an
// address is ours is told by its origin and the path below one of our bases.

#include <gtest/gtest.h>

#include "support/PageCommandFixture.h"
#include "support/WebViewForTests.h"

#include "core/ZVConstants.h"
#include "engagement/InAppBrowserController.h"
#include "engagement/ZVInterstitialAdControllerViewController.h"
#include "engagement/ZVMoreOfferViewer.h"
#include "engagement/ZVSponserImageController.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/OutsideOpener.h"
#include "screens/ZLURLViewController.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVCustomPopover.h"
#include "accounts/LoginController.h"
#include "accounts/ZVDynamicNetID_Controller_Webview.h"
#include "accounts/ZVWorkSpace_Webview.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "engagement/TwitterController.h"
#include "pdfreader/ReaderContentView.h"
#include "screens/ZVGeneralViewController.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVLinkRule.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "templates/ZVScreenKind.h"

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::NavigationType;

const std::string kOurBase = "http://127.0.0.1:8089/6.0/";
const std::string kOurArticle = kOurBase + "article/40374/101/5002";

// What became of a link.
enum class Way { InPlace, Browser, NewScreen, DeepLink, Composer, Desktop, NotOpened };

const char* nameOf(Way way) {
    switch (way) {
        case Way::InPlace: return "in place";
        case Way::Browser: return "in the in-app browser";
        case Way::NewScreen: return "in a new general screen";
        case Way::DeepLink: return "as a deep link";
        case Way::Composer: return "in the mail composer";
        case Way::Desktop: return "by the desktop's program";
        case Way::NotOpened: return "told \"Not opened\"";
    }
    return "?";
}

// The links a page may hold.
struct LinkKind {
    const char* name;
    std::string link;
};
const std::vector<LinkKind>& linkKinds() {
    static const std::vector<LinkKind> kinds = {
        {"web", "https://news.example.org/story"},
        {"outside share link holding our address", "http://other.example.org/share?u=" + kOurArticle},
        {"outside share link holding our list's address", "http://other.example.org/share?u=" + kOurBase + "articles/55"},
        {"the reader's scheme", "zelvo40374://open/6.0/article/40374/101/5002"},
        {"mail", "mailto:desk@example.org?subject=Hello"},
        {"tel", "tel:+15550100"},
        {"unknown scheme", "foo://bar"},
        {"file", "file:///tmp/page.html"},
        // The public page of one of our articles, on our server's host but below no base of ours
        // (the page a gallery's related row names): another site's page.
        {"our article's public page", "http://127.0.0.1:8089/4.0/article/40374/101/5002"},
        // Another site's links that carry, in their query, the marker a row of our pages looks for.
        {"outside link naming a blank page", "http://other.example.org/?about:blank"},
        {"outside link naming the video site", "http://other.example.org/?youtube"},
    };
    return kinds;
}

// How a family of pages treats each link kind, in the order of linkKinds(). A page of a screen
// that is no template screen (sign-in, workspace, a toolbar page not yet taken) browses and hands
// mail to the desktop; a document hands web pages and mail to the desktop.
enum class Family { Ours, Browses, Ad, NewScreen, OwnScreen, Document };
std::vector<Way> expectedWays(Family family) {
    Way web = Way::Browser;
    if (family == Family::Browses || family == Family::OwnScreen) web = Way::InPlace;
    if (family == Family::NewScreen) web = Way::NewScreen;
    if (family == Family::Document) web = Way::Desktop;
    const Way mail = family == Family::OwnScreen || family == Family::Document ? Way::Desktop : Way::Composer;
    return {web, web, web, Way::DeepLink, mail, Way::NotOpened, Way::NotOpened, Way::NotOpened, web, web, web};
}

// The desktop hands a link of the reader's own scheme back to the reader: it arrives here.
class DeepLinkRecorder : public platform::ApplicationDelegate {
public:
    bool openURL(platform::Application&, const platform::Url& url, const std::string&) override {
        opened.push_back(url.absoluteString());
        return takes;
    }
    std::vector<std::string> opened;
    bool takes = true;
};

// A template screen whose current page is the one given: the opener of a panel.
class OpenerScreen : public zvtest::PageScreen {
public:
    platform::WebView* currentPageWebView() const override { return page.get(); }
    std::shared_ptr<platform::WebView> page;
};

// An article list whose current page is the one given: the screen a gallery was opened over.
class ListScreen : public ZVArticlesViewController {
public:
    platform::WebView* currentPageWebView() const override { return page.get(); }
    std::shared_ptr<platform::WebView> page;
};

// A page kind shown: what keeps it alive and how its page follows a link (answering whether the
// page loads it in place), and the screen a way back leads to when that is not the one shown.
struct Shown {
    std::shared_ptr<platform::ViewController> keep;
    std::shared_ptr<platform::WebView> page;
    std::function<bool(const std::string&)> follow;
    platform::ViewController* back = nullptr;
};

struct PageKind {
    std::string name;
    Family family;
    std::function<Shown()> show;
};

class LinkRule : public zvtest::PageCommandTest {
protected:
    void SetUp() override {
        PageCommandTest::SetUp();
        platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
        ZVUtilities::getAppDelegate().setIsReachable(true);
        opener = std::make_shared<platform::RecordingOutsideOpener>();
        platform::Application::shared().setOutsideOpener(opener);
        deepLinks = std::make_shared<DeepLinkRecorder>();
        platform::Application::shared().setDelegate(deepLinks);
    }
    void TearDown() override {
        platform::MailComposer::resetForTesting();
        platform::Application::shared().setDelegate(nullptr);
        platform::Application::shared().setOutsideOpener(nullptr);
        platform::Reachability::setForcedStatus(std::nullopt);
        PageCommandTest::TearDown();
    }

    static std::shared_ptr<platform::HeadlessWebView> headless(const std::shared_ptr<platform::WebView>& page) {
        return std::dynamic_pointer_cast<platform::HeadlessWebView>(page);
    }
    static std::function<bool(const std::string&)> clicks(const std::shared_ptr<platform::WebView>& page) {
        return [page](const std::string& link) { return headless(page)->simulatePageLoad(link, NavigationType::LinkClicked); };
    }

    // A template screen of `kind` with our page: the page is loaded before the screen hears of it.
    Shown templateScreen(ZVScreenKind kind) {
        std::shared_ptr<ZVViewController> made = makeScreenOfKind(kind);
        auto page = std::make_shared<platform::HeadlessWebView>();
        page->loadHTMLString("<html><body>ours</body></html>", platform::Url());
        loop->drain();
        page->setDelegate(made.get());
        return {made, page, clicks(page)};
    }
    // Its outside page loaded, the page then hears of `delegate`.
    Shown outsidePage(std::shared_ptr<platform::ViewController> keep, platform::WebViewDelegate* delegate,
                      std::shared_ptr<platform::WebView> page, const std::string& url) {
        page->setDelegate(nullptr);
        page->loadRequest(platform::UrlRequest(platform::Url(url)));
        loop->drain();
        page->setDelegate(delegate);
        return {std::move(keep), page, clicks(page)};
    }

    std::vector<PageKind> pageKinds() {
        std::vector<PageKind> kinds;
        for (const ZVScreenKind kind : {ZVScreenKind::Home, ZVScreenKind::Articles, ZVScreenKind::Article,
                                        ZVScreenKind::Search, ZVScreenKind::Sections, ZVScreenKind::Favorites,
                                        ZVScreenKind::Book, ZVScreenKind::Generic, ZVScreenKind::Social})
            kinds.push_back({screenKindName(kind), Family::Ours, [this, kind] { return templateScreen(kind); }});
        kinds.push_back({"the section menu", Family::Ours, [this] {
                             auto menu = std::make_shared<ZVSectionViewController>();
                             auto page = std::make_shared<platform::HeadlessWebView>();
                             page->loadHTMLString("<html><body>menu</body></html>", platform::Url());
                             loop->drain();
                             menu->webView = page;
                             page->setDelegate(menu.get());
                             return Shown{menu, page, clicks(page)};
                         }});
        kinds.push_back({"a panel (popover)", Family::Ours, [this] {
                             auto opener = std::make_shared<OpenerScreen>();
                             opener->page = page;
                             auto popover = std::make_shared<ZVCustomPopover>();
                             popover->setDelegate(opener.get());
                             auto panel = std::make_shared<platform::HeadlessWebView>();
                             panel->loadHTMLString("<html><body>panel</body></html>", platform::Url());
                             loop->drain();
                             popover->popOverWebView = panel;
                             panel->setDelegate(popover.get());
                             struct Both {
                                 std::shared_ptr<OpenerScreen> opener;
                                 std::shared_ptr<ZVCustomPopover> popover;
                             };
                             auto both = std::make_shared<Both>(Both{opener, popover});
                             return Shown{std::shared_ptr<platform::ViewController>(both, popover.get()), panel, clicks(panel)};
                         }});
        // The gallery's related page: a tapped row hands the address it names to the application
        // delegate, which routes it through the article list the gallery was opened over (the
        // gallery itself gives way). The browser's way back leads to that list.
        kinds.push_back({"the gallery's related page", Family::Ours, [this] {
                             auto list = std::make_shared<ListScreen>();
                             list->page = std::make_shared<platform::HeadlessWebView>();
                             list->page->loadHTMLString("<html><body>list</body></html>", platform::Url());
                             loop->drain();
                             list->page->setDelegate(list.get());
                             nav->pushViewController(list, false);
                             nav->pushViewController(std::make_shared<platform::ViewController>(), false);
                             loop->drain();
                             return Shown{list, list->page, [](const std::string& link) {
                                              ZVUtilities::getAppDelegate().navigateToRequest(link);
                                              return false;
                                          }, list.get()};
                         }});
        // The plain web screens: a general screen browses, or opens each link in a new one (the
        // About page's); the settings page opens the general screen its link names.
        auto plainScreen = [this](ZVScreenKind kind, bool linksInNewScreen) {
            return [this, kind, linksInNewScreen] {
                std::shared_ptr<ZVViewController> made = makeScreenOfKind(kind);
                if (auto* general = dynamic_cast<ZVGeneralViewController*>(made.get())) general->setOpenLinkInNewVC(linksInNewScreen);
                nav->pushViewController(made, false);
                loop->drain();
                return outsidePage(made, made.get(), std::make_shared<platform::HeadlessWebView>(), "https://pages.example.org/about");
            };
        };
        kinds.push_back({"a general screen", Family::Browses, plainScreen(ZVScreenKind::General, false)});
        kinds.push_back({"a general screen opening links anew (About)", Family::NewScreen, plainScreen(ZVScreenKind::General, true)});
        kinds.push_back({"the settings page", Family::NewScreen, plainScreen(ZVScreenKind::Settings, false)});
        // The sign-in, net-id and workspace pages, and the Twitter sign-in page.
        auto ownPage = [this](auto make, const std::string& url) {
            return [this, make, url] {
                auto made = make();
                return outsidePage(made, made.get(), std::make_shared<platform::HeadlessWebView>(), url);
            };
        };
        kinds.push_back({"the sign-in page", Family::OwnScreen,
                         ownPage([] { return std::make_shared<LoginController>(""); }, "https://signin.example.org/")});
        kinds.push_back({"the net-id page", Family::OwnScreen,
                         ownPage([] { return std::make_shared<ZVDynamicNetID_Controller_Webview>(""); }, "https://workspace.example.org/")});
        kinds.push_back({"the workspace page", Family::OwnScreen,
                         ownPage([] { return std::make_shared<ZVWorkSpace_Webview>(""); }, "https://workspace.example.org/menu")});
        kinds.push_back({"the Twitter sign-in page", Family::Browses,
                         ownPage([] { return std::make_shared<TwitterController>(""); }, "https://twitter.example.org/oauth")});
        // A toolbar page the model keeps until a screen takes it: our page, of no screen yet.
        kinds.push_back({"a toolbar page before a screen takes it", Family::OwnScreen, [this] {
                             auto bar = std::make_shared<platform::HeadlessWebView>();
                             bar->loadHTMLString("<html><body>bar</body></html>", platform::Url());
                             loop->drain();
                             bar->setDelegate(&toolbarPagesDelegate());
                             return Shown{nullptr, bar, clicks(bar)};
                         }});
        kinds.push_back({"a link in a PDF document", Family::Document, [] {
                             return Shown{nullptr, nullptr, [](const std::string& link) {
                                              ReaderOpenDocumentLink(platform::Url(link));
                                              return false;
                                          }};
                         }});
        kinds.push_back({"the in-app browser's outside page", Family::Browses, [this] {
                             screen->isControllerCreated = false;
                             screen->loadInAppBrowserWithRequest(platform::UrlRequest(platform::Url("https://outside.example.com/story")));
                             loop->drain();
                             auto browser = std::dynamic_pointer_cast<InAppBrowserController>(nav->topViewController()->shared_from_this());
                             EXPECT_TRUE(browser) << "no browser";
                             return Shown{browser, browser->webView, clicks(browser->webView)};
                         }});
        kinds.push_back({"the URL screen's outside page", Family::Browses, [this] {
                             zvrouter::openURLScreen(*screen, platform::UrlRequest::withString("http://127.0.0.1:9911/?target=articles"));
                             loop->drain();
                             auto url = std::dynamic_pointer_cast<ZLURLViewController>(nav->topViewController()->shared_from_this());
                             EXPECT_TRUE(url) << "no URL screen";
                             url->view();
                             url->updateContentSize();
                             loop->drain();
                             auto page = std::dynamic_pointer_cast<platform::WebView>(url->currentArticleView()->pageWebView()->shared_from_this());
                             return Shown{url, page, clicks(page)};
                         }});
        kinds.push_back({"the more-offers page", Family::Browses, [this] {
                             auto offers = std::make_shared<ZVMoreOfferViewer>("ZVMoreOfferViewer");
                             offers->view();
                             return outsidePage(offers, offers.get(), offers->webView, "https://offers.example.org/");
                         }});
        kinds.push_back({"the interstitial ad's page", Family::Ad, [this] {
                             auto ad = std::make_shared<ZVInterstitialAdControllerViewController>("ZVInterstitialAdControllerViewController");
                             ad->view();
                             return outsidePage(ad, ad.get(), ad->adWebView, "https://ads.example.org/a.html");
                         }});
        kinds.push_back({"the sponsor picture's link", Family::Ad, [] {
                             auto sponsor = std::make_shared<ZVSponserImageController>("ZVSponserImageController");
                             sponsor->view();
                             return Shown{sponsor, nullptr, [sponsor](const std::string& link) {
                                              sponsor->loadSponserImageViewWithURLString(link);
                                              sponsor->loadSponserPageLink();
                                              return false;
                                          }};
                         }});
        return kinds;
    }

    // Follows the link once and says every way it went.
    std::vector<Way> follow(const Shown& shown, const std::string& link) {
        platform::ViewController* topBefore = nav->topViewController();
        platform::ViewController* back = shown.back ? shown.back : topBefore;
        const size_t deepBefore = deepLinks->opened.size();
        const size_t desktopBefore = opener->opened().size();
        std::vector<Way> ways;
        if (shown.follow(link)) ways.push_back(Way::InPlace);
        loop->drain();
        if (nav->topViewController() != topBefore && nav->topViewController() != back &&
            dynamic_cast<InAppBrowserController*>(nav->topViewController())) {
            ways.push_back(Way::Browser);
            EXPECT_EQ(dynamic_cast<InAppBrowserController*>(nav->topViewController())->webRequest()->url.absoluteString(), link);
            // A page that leaves its view this way comes back.
            nav->popViewControllerAnimated(false);
            EXPECT_EQ(nav->topViewController(), back) << "the way back does not lead to the page";
        } else if (nav->topViewController() != topBefore && dynamic_cast<ZVGeneralViewController*>(nav->topViewController())) {
            ways.push_back(Way::NewScreen);
            EXPECT_EQ(dynamic_cast<ZVGeneralViewController*>(nav->topViewController())->webRequest()->url.absoluteString(), link);
            nav->popViewControllerAnimated(false);
            EXPECT_EQ(nav->topViewController(), back) << "the way back does not lead to the page";
        }
        if (deepLinks->opened.size() > deepBefore) {
            ways.push_back(Way::DeepLink);
            EXPECT_EQ(deepLinks->opened.back(), link);
        }
        if (opener->opened().size() > desktopBefore) {
            ways.push_back(Way::Desktop);
            EXPECT_EQ(opener->opened().back(), link);
        }
        if (auto composer = platform::MailComposer::topComposer(); composer && composer->isVisible()) {
            ways.push_back(Way::Composer);
            composer->cancel();
        }
        for (const auto& alert : platform::AlertView::visibleAlerts()) {
            if (alert->title() == "Not opened") ways.push_back(Way::NotOpened);
            else ADD_FAILURE() << "an alert: " << alert->title() << ": " << alert->message();
            alert->dismissWithClickedButtonIndex(0, false);
        }
        loop->drain();
        return ways;
    }

    std::shared_ptr<platform::RecordingOutsideOpener> opener;
    std::shared_ptr<DeepLinkRecorder> deepLinks;
};

std::string describe(const std::vector<Way>& ways) {
    if (ways.empty()) return "nothing happened";
    std::string text;
    for (Way way : ways) text += (text.empty() ? "" : " and ") + std::string(nameOf(way));
    return text;
}

TEST_F(LinkRule, TableTestEveryPageKindFollowsEveryLinkKindOneWay) {
    for (const PageKind& kind : pageKinds()) {
        const std::vector<Way> expected = expectedWays(kind.family);
        for (size_t i = 0; i < linkKinds().size(); ++i) {
            const LinkKind& link = linkKinds()[i];
            SCOPED_TRACE(kind.name + " × " + link.name);
            Shown shown = kind.show();
            const std::vector<Way> ways = follow(shown, link.link);
            EXPECT_EQ(describe(ways), describe({expected[i]}));
            if (shown.page) shown.page->setDelegate(nullptr);
            while (nav->viewControllers().size() > 1) nav->popViewControllerAnimated(false);
            loop->drain();
        }
    }
}

// Our page's script moving it to another site's page opens the in-app browser as a click does,
// whatever marker of a row the link carries in its query.
TEST_F(LinkRule, OurPageMovedToAnotherSiteByScriptOpensTheBrowser) {
    const std::vector<std::string> links = {"https://news.example.org/story", "http://other.example.org/?about:blank",
                                            "http://other.example.org/youtube/x", "http://other.example.org/?youtube",
                                            "http://other.example.org/share?u=" + kOurArticle};
    for (const ZVScreenKind kind : {ZVScreenKind::Home, ZVScreenKind::Articles, ZVScreenKind::Article, ZVScreenKind::Search,
                                    ZVScreenKind::Favorites, ZVScreenKind::Generic}) {
        for (const std::string& link : links) {
            SCOPED_TRACE(std::string(screenKindName(kind)) + " × " + link);
            Shown shown = templateScreen(kind);
            shown.follow = [page = shown.page](const std::string& to) {
                return headless(page)->simulatePageLoad(to, NavigationType::Other);
            };
            EXPECT_EQ(describe(follow(shown, link)), describe({Way::Browser}));
            shown.page->setDelegate(nullptr);
            while (nav->viewControllers().size() > 1) nav->popViewControllerAnimated(false);
            loop->drain();
        }
    }
}

// A link of the reader's own scheme that its deep links do not take is told, not dropped.
TEST_F(LinkRule, AnOwnLinkTheReaderDoesNotTakeIsTold) {
    deepLinks->takes = false;
    for (const PageKind& kind : pageKinds()) {
        if (kind.name != screenKindName(ZVScreenKind::Article) && kind.family != Family::Browses) continue;
        SCOPED_TRACE(kind.name);
        Shown shown = kind.show();
        shown.follow("zelvo40374://open/6.0/article/40374/101/5002");
        loop->drain();
        const auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts.back()->title(), "Not opened");
        EXPECT_NE(alerts.back()->message().find("own links"), std::string::npos) << alerts.back()->message();
        alerts.back()->dismissWithClickedButtonIndex(0, false);
        if (shown.page) shown.page->setDelegate(nullptr);
        while (nav->viewControllers().size() > 1) nav->popViewControllerAnimated(false);
        loop->drain();
    }
}

// The router's rows that tell our pages by their paths and queries read only links of our origin:
// even with the outside-link row out of the way, another site's link that quotes one of our
// addresses opens none of our screens.
TEST_F(LinkRule, RowsThatReadOurAddressesReadOnlyLinksOfOurOrigin) {
    ZVBridgeRouteTable::removeUrlTest(ZVBridgeUrlTest::isExternalLink);
    for (const std::string quoted : {"articles/55", "sections/40374", "search/harbour", "favorites/40374", "about/40374",
                                     "feedback/40374", "community/40374", "categories/1", "x?tmpl=list&category=3"}) {
        SCOPED_TRACE(quoted);
        const size_t depth = nav->viewControllers().size();
        page->simulatePageLoad("http://other.example.org/" + quoted + "?u=" + kOurBase + quoted, NavigationType::LinkClicked);
        loop->drain();
        EXPECT_EQ(nav->viewControllers().size(), depth) << "a screen of ours opened for another site's link";
        EXPECT_EQ(nav->topViewController(), screen.get());
        while (nav->viewControllers().size() > 1) nav->popViewControllerAnimated(false);
        for (const auto& alert : platform::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        loop->drain();
    }
}

// Ours is the bridge or an address below one of our servers' bases (origin and path), and nothing
// else: our address anywhere else in a link (its path, query, fragment or user part), a look-alike
// host, another port or scheme is another site, and so is another path on our host (an article's
// public page). Lures are drawn from a generator with a fixed seed.
TEST_F(LinkRule, OursIsOurOriginBelowOneOfOurBases) {
    for (const std::string& ours : {kOurBase, kOurArticle, std::string("HTTP://127.0.0.1:8089/6.0/sections/40374"),
                                    std::string("http://appsurl/home"), std::string("http://127.0.0.1:8089/v1.0/40374/x")})
        EXPECT_TRUE(ZVLinkRule::isOurs(platform::Url(ours))) << ours;
    EXPECT_TRUE(ZVLinkRule::isOurPage(platform::Url(kOurArticle), "/article/"));
    for (const char* elsewhere : {"http://127.0.0.1:8089/4.0/article/40374/101/5002", "http://127.0.0.1:8089/6.0x/article/1",
                                  "http://127.0.0.1:8089/article/40374/101/5002", "http://127.0.0.1:8089/share?u=/6.0/article/1"}) {
        EXPECT_FALSE(ZVLinkRule::isOurs(platform::Url(elsewhere))) << elsewhere;
        EXPECT_FALSE(ZVLinkRule::isOurPage(platform::Url(elsewhere), "/article/")) << elsewhere;
    }
    std::mt19937 random(40374);
    const std::vector<std::string> hosts = {"other.example.org", "127.0.0.1.evil.example", "127.0.0.2", "evil127.0.0.1"};
    const std::vector<std::string> ports = {"", ":8090", ":80", ":18089"};
    const std::vector<std::string> schemes = {"http", "https", "ftp"};
    const std::vector<std::string> places = {"/share?u=%s", "/%s", "/x#%s", "/a?b=1&u=%s&c=2"};
    for (int i = 0; i < 400; ++i) {
        const std::string& place = places[random() % places.size()];
        const std::string& ourText = (random() % 2) ? kOurArticle : kOurBase + "articles/55";
        std::string path = place;
        path.replace(path.find("%s"), 2, ourText);
        std::string lure = schemes[random() % schemes.size()] + "://" + hosts[random() % hosts.size()] +
                           ports[random() % ports.size()] + path;
        if (random() % 4 == 0) lure = "http://127.0.0.1:8089@other.example.org" + path;
        SCOPED_TRACE(lure);
        const platform::Url url(lure);
        EXPECT_FALSE(ZVLinkRule::isOurs(url));
        EXPECT_FALSE(ZVLinkRule::isOurPage(url, "/article/"));
        EXPECT_NE(ZVLinkRule::kindOf(url), ZVLinkKind::Ours);
    }
}

}  // namespace
