// The ad and sponsor screens: the sponsor screen opened from a sponsor URL, its link in the
// in-app browser (again after coming back), offline and unsafe links; the interstitial screen's
// choice of page over ads JSON fixtures, its refusal of bridge commands, its links, its failing
// page and its closing; the more-offers page.

#include "templates/commands/commands_fixture.h"

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVPixbuf.h"
#include "engagement/InAppBrowserController.h"
#include "engagement/ZVAdsController.h"
#include "engagement/ZVInterstitialAdControllerViewController.h"
#include "engagement/ZVMoreOfferViewer.h"
#include "engagement/ZVSponserImageController.h"
#include "platform/Error.h"
#include "platform/ui/Button.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Json;
using platform::NavigationType;
using platform::UrlRequest;

// The address that the page takes as a wish to see the sponsor. The tests add the sponsor's own
// link as a query.
const std::string kSponsorUrl = "http://127.0.0.1:8089/6.0//apps/40374/images/sponsor_large.png";

// Makes a picture 8 wide and 6 high with 8 bits per channel and no alpha, so the last byte of the
// fill colour has no effect. If encoding fails the result is an empty string.
std::string png() {
    ZVPixbuf pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, 8, 6));
    gdk_pixbuf_fill(pixbuf.get(), 0x3366ccff);
    return ZVEncodePng(pixbuf.get()).value_or("");
}

// Adds to the commands fixture what the sponsor tests share: opening the screen through the page,
// touching it, and finding the browser on top of the stack.
class SponsorTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        ZVViewController::installAdsBridgeHandlers();
    }
    // Opens the sponsor screen from the page, as a tap on the sponsor card does.
    ZVSponserImageController* openSponsor(const std::string& link) {
        // False means that the page does not load the address itself. The link is appended without
        // escaping.
        EXPECT_FALSE(send(kSponsorUrl + "?link=" + link));
        loop->drain();
        // The cast gives null when another screen is on top, which is how a test sees that no
        // sponsor screen was opened.
        return dynamic_cast<ZVSponserImageController*>(nav->topViewController());
    }
    // Calls the touch handler directly and does not run the loop, so a caller can touch twice
    // before pending work is done.
    static void touch(ZVSponserImageController& sponsor) { sponsor.touchesBegan({platform::Touch{}}, platform::Event{}); }
    InAppBrowserController* browserOnTop() const { return dynamic_cast<InAppBrowserController*>(nav->topViewController()); }
};

TEST_F(SponsorTest, TheSponsorScreenShowsThePictureAndATouchOpensTheLinkEachTime) {
    ASSERT_TRUE(ZVCache::sharedCache().storeSponserImageForData(png()));
    // The link has a question mark and an ampersand of its own. The screen has to keep all of it
    // and not cut it at "&from", as reading it as an ordinary query parameter would.
    ZVSponserImageController* sponsor = openSponsor("https://sponsor.example.org/offer?id=7&from=gazette");
    ASSERT_TRUE(sponsor);
    EXPECT_EQ(sponsor->urlString.value_or(""), "https://sponsor.example.org/offer?id=7&from=gazette");
    ASSERT_TRUE(sponsor->sponserImageView);
    EXPECT_TRUE(sponsor->sponserImageView->image());
    // With this reference gone, the navigation stack holds the screen, so the plain pointer must
    // not be used once the screen is popped.
    EXPECT_FALSE(ZVDataSourceManager::sharedInstance().sponserPageController()) << "held only while it is set up";

    touch(*sponsor);
    loop->drain();
    ASSERT_TRUE(browserOnTop());
    EXPECT_EQ(browserOnTop()->webRequest()->url.absoluteString(), "https://sponsor.example.org/offer?id=7&from=gazette");
    // Back from the browser: a touch opens the link again.
    nav->popViewControllerAnimated(false);
    loop->drain();
    ASSERT_EQ(nav->topViewController(), sponsor);
    // The same screen is touched a second time, so whatever blocks a double opening has to be
    // lifted once the browser is gone.
    touch(*sponsor);
    loop->drain();
    EXPECT_TRUE(browserOnTop());
    nav->popViewControllerAnimated(false);
    loop->drain();

    // The close button goes back to the page.
    sponsor->closeButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    loop->drain();
    EXPECT_EQ(nav->topViewController(), screen.get());
}

TEST_F(SponsorTest, ASecondTouchWhileTheBrowserOpensOpensNoSecondBrowser) {
    ASSERT_TRUE(ZVCache::sharedCache().storeSponserImageForData(png()));
    ZVSponserImageController* sponsor = openSponsor("https://sponsor.example.org/");
    ASSERT_TRUE(sponsor);
    // Both touches come before the loop runs, while the first opening is still pending. The second
    // has to be ignored at the touch, since no browser is on the stack yet to be noticed.
    touch(*sponsor);
    touch(*sponsor);
    loop->drain();
    EXPECT_EQ(nav->viewControllers().size(), 4u) << "root, page, sponsor, one browser";
}

TEST_F(SponsorTest, WithoutAKeptPictureNothingOpens) {
    // No picture was stored in this test, so the page stays on top and the cast in the helper
    // gives null.
    EXPECT_FALSE(openSponsor("https://sponsor.example.org/"));
    EXPECT_EQ(nav->topViewController(), screen.get());
}

TEST_F(SponsorTest, OfflineATouchShowsTheNoInternetAlert) {
    ASSERT_TRUE(ZVCache::sharedCache().storeSponserImageForData(png()));
    ZVSponserImageController* sponsor = openSponsor("https://sponsor.example.org/");
    ASSERT_TRUE(sponsor);
    // The network goes only after the screen is open, so the touch alone meets the missing
    // connection.
    setOffline();
    touch(*sponsor);
    loop->drain();
    EXPECT_EQ(nav->topViewController(), sponsor) << "the sponsor screen stays";
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    // A single button: the alert informs and offers no second try.
    EXPECT_EQ(buttonsOf(*alert), std::vector<std::string>{"OK"});
}

// Only web links open in the browser; any other link follows the link rule (here nothing takes the
// reader's own link, so it is told as well), and a sponsor without a link opens nothing.
TEST_F(SponsorTest, OnlyWebLinksOpenTheRestIsToldAndNoLinkDoesNothing) {
    ASSERT_TRUE(ZVCache::sharedCache().storeSponserImageForData(png()));
    // Four links with schemes that are not for the web, then an empty one. The expected numbers of
    // alerts are 1, 1, 1, 1 and 0.
    for (const std::string link : {"javascript:alert(1)", "file:///etc/passwd", "zelvo40374://article/1", "ftp://files.example.org/", ""}) {
        SCOPED_TRACE(link);
        while (nav->viewControllers().size() > 2) nav->popViewControllerAnimated(false);
        // The stack is down to root and page at this point. Otherwise the sponsor screen of the
        // previous link would still be on top and could be mistaken for the new one.
        ZVSponserImageController* sponsor = openSponsor(link);
        ASSERT_TRUE(sponsor);
        touch(*sponsor);
        loop->drain();
        EXPECT_EQ(nav->topViewController(), sponsor);
        const auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), link.empty() ? 0u : 1u);
        // The list is a copy, so alerts can be dismissed while it is walked. They have to go, or
        // the next link's count would include them.
        for (const auto& alert : alerts) {
            EXPECT_EQ(alert->title(), "Not opened");
            alert->dismissWithClickedButtonIndex(0, false);
        }
    }
}

TEST_F(SponsorTest, TheSponsorScreenTurnsToEveryOrientation) {
    // The screen is asked without being shown, so its answers cannot depend on its view.
    ZVSponserImageController sponsor;
    EXPECT_EQ(sponsor.supportedInterfaceOrientations(), platform::InterfaceOrientationMaskAll);
    for (auto o : {platform::InterfaceOrientation::Portrait, platform::InterfaceOrientation::PortraitUpsideDown,
                   platform::InterfaceOrientation::LandscapeLeft, platform::InterfaceOrientation::LandscapeRight})
        EXPECT_TRUE(sponsor.shouldAutorotateToInterfaceOrientation(o));
    EXPECT_TRUE(sponsor.shouldAutorotate());
}

// ---- the interstitial screen ----------------------------------------------------------------------

class Delegate : public ZVInterstitialAdDelegate {
public:
    // The overrides append a label of their own, so one comparison checks which calls came and in
    // what order.
    std::vector<std::string> calls;
    void willDismissController(ZVInterstitialAdControllerViewController*) override { calls.push_back("willDismiss"); }
    void didDismissController(ZVInterstitialAdControllerViewController*) override { calls.push_back("didDismiss"); }
    void willDissmissInterstitialAd(ZVInterstitialAdControllerViewController*) override { calls.push_back("interstitialAd"); }
    void willDismissTheAds() override { calls.push_back("willDismissTheAds"); }
};

// Adds a key window, a delegate that records its calls and helpers that store ads and present the
// interstitial screen over the page.
class InterstitialTest : public SponsorTest {
protected:
    // The screens are presented over the page: the stack is shown in a window.
    void SetUp() override {
        SponsorTest::SetUp();
        window = std::make_shared<platform::Window>(platform::Application::shared().screenBounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        loop->drain();
    }
    void TearDown() override {
        // The window lets go of the stack it shows before the base fixture takes that stack down.
        window.reset();
        SponsorTest::TearDown();
    }
    // Stores the text where the interstitial screen looks for its ads. A failed store ends this
    // helper only; the calling test goes on.
    static void cacheAds(const std::string& text) {
        ASSERT_TRUE(ZVCache::sharedCache().storeStringOfTypeForPath(text, ZVCacheDirectoryAds, kAdJsonDataPath));
    }
    std::shared_ptr<ZVInterstitialAdControllerViewController> show() {
        auto ad = std::make_shared<ZVInterstitialAdControllerViewController>("ZVInterstitialAdControllerViewController");
        // The screen gets the address of a fixture member, so it must not call its delegate after
        // the fixture is gone.
        ad->adDelegate = &delegate;
        screen->presentViewController(ad, false);
        // Asking for the view has it built now, so that the web view and the buttons exist when
        // the test reaches for them. The loop then runs what the page load has queued.
        ad->view();
        loop->drain();
        return ad;
    }
    // The cast is not checked. It relies on the tests running with the headless web view.
    static platform::HeadlessWebView& pageOf(ZVInterstitialAdControllerViewController& ad) {
        return static_cast<platform::HeadlessWebView&>(*ad.adWebView);
    }
    Delegate delegate;
    std::shared_ptr<platform::Window> window;
};

TEST_F(InterstitialTest, ThePageIsTheNextInterstitialOfTheAdsJsonGoingRound) {
    // Only a and d qualify: b has another ad_type, and c has the right type but no image to take a
    // link from.
    const std::string ads = R"({
        "a": {"ad_type": "1", "images": [{"link": "https://ads.example.org/a.html"}], "action_url": "https://shop.example.org/a"},
        "b": {"ad_type": "2", "images": [{"link": "https://ads.example.org/banner.png"}]},
        "c": {"ad_type": "1", "images": []},
        "d": {"ad_type": "1", "images": [{"link": "https://ads.example.org/d.html"}]}})";
    cacheAds(ads);
    ZVInterstitialAdControllerViewController ad;
    std::vector<std::string> pages;
    // A call to adPageURL also moves on to the next ad, so three calls on one screen give a, d and
    // then a again.
    for (int i = 0; i < 3; ++i) pages.push_back(ad.adPageURL().value_or("-"));
    EXPECT_EQ(pages, (std::vector<std::string>{"https://ads.example.org/a.html", "https://ads.example.org/d.html",
                                               "https://ads.example.org/a.html"}));
    // The id of the ad given last is kept in the user defaults, here a after the third call. It
    // therefore outlives the screen object.
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey("PresntedAdID").value_or(""), "a");
    // The app's own page wins.
    setSettings(Json{{"interstitialAd", {{"adPage", "https://ads.example.org/own.html"}}}});
    EXPECT_EQ(ad.adPageURL().value_or("-"), "https://ads.example.org/own.html");
    // With the app's own page no ad from the JSON is current, so nothing is left over from the
    // calls before.
    EXPECT_FALSE(ad.currentAd());
}

TEST_F(InterstitialTest, AdsJsonWithoutAnInterstitialGivesNoPageAndTheCloseButtonShows) {
    // An array, an empty text, an empty object, a text that is no JSON, and an object whose
    // entries are an ad without images and a list in place of an ad. All five have to end in no
    // page without a crash.
    for (const std::string ads : {"[]", "", "{}", "not json", R"({"a": {"ad_type": "1"}, "b": [1, 2]})"}) {
        SCOPED_TRACE(ads);
        cacheAds(ads);
        auto ad = show();
        EXPECT_TRUE(ad->presentingViewController());
        EXPECT_FALSE(ad->adPageURL());
        // With no page to show, the web view is left with an empty request.
        EXPECT_EQ(pageOf(*ad).request().url.absoluteString(), "");
        ASSERT_TRUE(ad->closeButton);
        // There is no page whose loading could bring the button out, so it has to be visible at
        // once for the reader to leave.
        EXPECT_FALSE(ad->closeButton->isHidden());
        // Closes the screen so that the next text is shown from the page again and not on top of
        // an earlier ad.
        ad->close();
        loop->drain();
    }
}

TEST_F(InterstitialTest, ThePageRunsNoCommandAndItsLinksOpenOnlyAsWebPagesInTheBrowser) {
    cacheAds(R"({"a": {"ad_type": "1", "images": [{"link": "https://ads.example.org/a.html"}]}})");
    auto ad = show();
    EXPECT_FALSE(ad->closeButton->isHidden()) << "the page has loaded";
    EXPECT_EQ(pageOf(*ad).request().url.absoluteString(), "https://ads.example.org/a.html");
    platform::LogCapture log;
    for (const char* command : {"http://appsurl/finished", "http://appsurl/fb", "http://appsurl/alert?msg=hi"}) {
        SCOPED_TRACE(command);
        // A command is tried in two ways, as a load started by the page and as a clicked link.
        // Neither may get through.
        EXPECT_FALSE(pageOf(*ad).simulatePageLoad(command, NavigationType::Other));
        EXPECT_FALSE(ad->shouldStartLoad(*ad->adWebView, UrlRequest::withString(command), NavigationType::LinkClicked));
    }
    // The alert command would have left one here had it run. Commands are dropped silently, unlike
    // the refused links below.
    EXPECT_FALSE(platform::AlertView::topAlert());
    // Links: web pages go to the in-app browser; anything else is told that it does not open.
    EXPECT_FALSE(ad->shouldStartLoad(*ad->adWebView, UrlRequest::withString("javascript:alert(1)"), NavigationType::LinkClicked));
    // This one comes without a click, and the reader is told all the same: two refused links make
    // two alerts.
    EXPECT_FALSE(ad->shouldStartLoad(*ad->adWebView, UrlRequest::withString("file:///etc/passwd"), NavigationType::Other));
    loop->drain();
    EXPECT_FALSE(browserOnTop());
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 2u);
    for (const auto& alert : platform::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
    // The answer is false for a web page too, because the ad's own view must stay on the ad while
    // the in-app browser takes the address.
    EXPECT_FALSE(ad->shouldStartLoad(*ad->adWebView, UrlRequest::withString("https://shop.example.org/"), NavigationType::LinkClicked));
    loop->drain();
    ASSERT_TRUE(browserOnTop());
    EXPECT_EQ(browserOnTop()->webRequest()->url.absoluteString(), "https://shop.example.org/");
}

TEST_F(InterstitialTest, AFailingPageEndsTheWheelAndOfflineAsksToTryAgain) {
    cacheAds(R"({"a": {"ad_type": "1", "images": [{"link": "https://ads.example.org/a.html"}]}})");
    auto ad = show();
    // The code 500 is not the one for a missing connection, so the screen shows its close button
    // and raises no alert.
    ad->webViewDidFailLoadWithError(*ad->adWebView, platform::Error("NSURLErrorDomain", 500));
    EXPECT_FALSE(ad->closeButton->isHidden());
    EXPECT_FALSE(platform::AlertView::topAlert());

    // This screen is opened while the network is still there, so the alert can only come from the
    // failure reported afterwards.
    auto offline = show();
    setOffline();
    offline->webViewDidFailLoadWithError(*offline->adWebView,
                                         platform::Error("NSURLErrorDomain", platform::URLErrorNotConnectedToInternet));
    loop->drain();
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    // The alert is recognised by its tag; its text is not checked here.
    EXPECT_EQ(alert->tag(), 7);
    EXPECT_FALSE(offline->closeButton->isHidden());
}

TEST_F(InterstitialTest, ClosingTellsTheDelegateAndWithTheOwnPageResumesASecondLater) {
    cacheAds(R"({"a": {"ad_type": "1", "images": [{"link": "https://ads.example.org/a.html"}]}})");
    auto ad = show();
    ASSERT_TRUE(ad->rightGesture);
    // The swipe goes through the recogniser the screen has set up, so its wiring to closing is
    // tested too.
    ad->rightGesture->fireSwipe(platform::SwipeDirectionRight);
    loop->drain();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"willDismiss", "interstitialAd", "didDismiss"})) << "didDismiss once the animation ends";
    // The shared ads controller must not hold on to a screen that has been closed.
    EXPECT_FALSE(ZVAdsController::sharedInstance().zelvoInterstitalAds);

    delegate.calls.clear();
    // From here on the app has a page of its own, and the same closing makes other calls:
    // interstitialAd is missing, and willDismissTheAds follows later.
    setSettings(Json{{"interstitialAd", {{"adPage", "https://ads.example.org/own.html"}}}});
    auto own = show();
    own->leftGesture->fireSwipe(platform::SwipeDirectionLeft);
    loop->drain();
    // Draining the loop does not bring the last call, because it waits for the clock.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"willDismiss", "didDismiss"}));
    // Moves the test clock on by one second without a real wait, which makes the delayed call due.
    loop->advance(1.0);
    EXPECT_EQ(delegate.calls.back(), "willDismissTheAds");
}

TEST_F(InterstitialTest, ATapOpensTheAdsActionOnlyWithoutTheOwnPage) {
    cacheAds(R"({"a": {"ad_type": "1", "images": [{"link": "https://ads.example.org/a.html"}], "action_url": "https://shop.example.org/a"}})");
    auto ad = show();
    // The tap follows the ad's action_url and not the image link, which is the page already on
    // show.
    ad->interstitialViewTapped();
    loop->drain();
    ASSERT_TRUE(browserOnTop());
    EXPECT_EQ(browserOnTop()->webRequest()->url.absoluteString(), "https://shop.example.org/a");
}

TEST_F(InterstitialTest, TheAdScreensTurnAsTheAppSettingAllows) {
    // Setting and expected mask: portrait includes the upside-down position, and landscape covers
    // both sides.
    const struct {
        const char* orientation;
        unsigned mask;
    } cases[] = {
        {"portrait", platform::InterfaceOrientationMaskPortrait | platform::InterfaceOrientationMaskPortraitUpsideDown},
        {"landscape", platform::InterfaceOrientationMaskLandscape},
        {"all", platform::InterfaceOrientationMaskAll},
    };
    // The same two screens serve all three cases, so they have to read the setting at each
    // question and may not keep the first answer.
    ZVInterstitialAdControllerViewController ad;
    ZVMoreOfferViewer offers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        setSettings(Json{{"orientation", c.orientation}});
        EXPECT_EQ(ad.supportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(offers.supportedInterfaceOrientations(), c.mask);
    }
}

// ---- the more-offers page ------------------------------------------------------------------------------

TEST_F(InterstitialTest, TheOffersPageClosesOnItsCloseCommandAndRunsNoOther) {
    auto offers = std::make_shared<ZVMoreOfferViewer>("ZVMoreOfferViewer");
    // The request is set before the view is asked for, so the page is known when the view is
    // built.
    offers->setWebRequest(UrlRequest::withString("https://offers.example.org/"));
    screen->presentViewController(offers, false);
    offers->view();
    loop->drain();
    EXPECT_TRUE(offers->screenShowsBanner());
    EXPECT_FALSE(offers->title().empty());
    auto& page = static_cast<platform::HeadlessWebView&>(*offers->webView);
    // A command other than closing is refused, and the page stays open.
    EXPECT_FALSE(offers->shouldStartLoad(page, UrlRequest::withString("http://appsurl/fb"), NavigationType::LinkClicked));
    // An ordinary link loads in place here, whereas the interstitial screen hands it to the in-app
    // browser.
    EXPECT_TRUE(offers->shouldStartLoad(page, UrlRequest::withString("https://offers.example.org/2"), NavigationType::LinkClicked));
    // Still presented after both links, which shows that the closing below is due to the close
    // command alone.
    EXPECT_TRUE(offers->presentingViewController());
    // The command is not a page, so the load is refused while the screen goes away. The dismissal
    // is checked once the loop has run.
    EXPECT_FALSE(offers->shouldStartLoad(page, UrlRequest::withString("http://appsurl/close"), NavigationType::LinkClicked));
    loop->drain();
    EXPECT_FALSE(offers->presentingViewController());
}

}  // namespace
