// The sponsor page in a window: the launch fetches the sponsor picture, the home page's sponsor
// card shows it full screen (a picture is kept as sponsor_window.png in the build folder), a click
// on it opens the sponsor's outside page in the in-app browser, again after coming back, and the
// close button returns to the home page. Needs a display (run under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"

#include "OutsideSite.h"
#include "core/ZVCache.h"
#include "engagement/InAppBrowserController.h"
#include "engagement/ZVSponserImageController.h"
#include "platform/ui/Button.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class SponsorWindowTest : public readertest::ReaderWindowTest {
protected:
    template <class Screen>
    Screen* onTop() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<Screen*>(nav->topViewController()) : nullptr;
    }
    // The view is in the window, mapped and not sliding in, over frames the window has drawn.
    bool shownStill(const platform::View& view) {
        host_->sync();
        GtkWidget* widget = host_->widgetForView(&view);
        return widget && gtk_widget_get_mapped(widget) && !host_->isSliding(&view) && !host_->isHoldingPreviousLook() &&
               gui::waitForFrames(host_->contentWidget(), 2, 2);
    }
    bool browserShows(const std::string& url) {
        auto* browser = onTop<InAppBrowserController>();
        auto* page = browser ? dynamic_cast<gui::GtkWebView*>(browser->webView.get()) : nullptr;
        return page && !page->isLoading() && page->request().url.absoluteString() == url;
    }
};

TEST_F(SponsorWindowTest, TheSponsorCardShowsThePictureAndAClickOpensTheSponsorsPage) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    sampleserver::OutsideSite outside;
    ASSERT_TRUE(outside.start(0));
    auto* home = launchSampleToHome(outside.rootURL());
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(spinUntil([] { return ZVCache::sharedCache().isSponserImagePresent(); }, 20)) << "the launch keeps the picture";

    ASSERT_TRUE(clickWhenSettled(pointer, "#sponsor-card"));
    ASSERT_TRUE(spinUntil([&] { return onTop<ZVSponserImageController>() != nullptr; }, 20)) << "no sponsor screen";
    auto* sponsor = onTop<ZVSponserImageController>();
    const std::string link = outside.rootURL() + "/second?from=sponsor";
    EXPECT_EQ(sponsor->urlString.value_or(""), link);
    ASSERT_TRUE(sponsor->sponserImageView && sponsor->sponserImageView->image());
    ASSERT_TRUE(spinUntil([&] { return shownStill(sponsor->view()); }, 10)) << "the sponsor screen never came to rest";
    EXPECT_TRUE(pictureOfWindow("sponsor_window.png"));

    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(spinUntil([&] { return shownStill(sponsor->view()); }, 10)) << "the sponsor screen never came to rest";
        const platform::Rect frame = sponsor->view().bounds();
        ASSERT_TRUE(clickView(pointer, sponsor->view(), {frame.size.width / 2, frame.size.height / 2}));
        ASSERT_TRUE(spinUntil([&] { return browserShows(link); }, 20)) << "the sponsor's page did not open";
        // The page itself was reached with the whole link, its query included.
        auto* page = dynamic_cast<gui::GtkWebView*>(onTop<InAppBrowserController>()->webView.get());
        EXPECT_EQ(page->stringByEvaluatingJavaScript("location.href"), link);
        delegate().navController()->popViewControllerAnimated(false);
        ASSERT_TRUE(spinUntil([&] { return onTop<ZVSponserImageController>() == sponsor; }, 10));
    }

    ASSERT_TRUE(spinUntil([&] { return shownStill(sponsor->view()); }, 10));
    const platform::Rect close = sponsor->closeButton->frame();
    ASSERT_TRUE(clickView(pointer, sponsor->view(), {close.origin.x + close.size.width / 2, close.origin.y + close.size.height / 2}));
    EXPECT_TRUE(spinUntil([&] { return topScreen() == home; }, 10)) << "the close button returns to the home page";
    EXPECT_EQ(delegate().navController()->viewControllers().size(), 1u) << "and opens no browser on the way";
    outside.stop();
}

}  // namespace
