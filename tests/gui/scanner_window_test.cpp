// The scanner in a window: an article's "Scan" link opens it; a picture of plain words shows with
// its message; a sample picture of a link is read and its page opens in the in-app browser
// (pictures are kept as scanner_window.png and scanner_browser.png in the build folder). Needs a
// display (run under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"

#include "OutsideSite.h"
#include "ZVBuildPaths.h"
#include "engagement/BarcodeView.h"
#include "engagement/InAppBrowserController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class ScannerWindowTest : public readertest::ReaderWindowTest {
protected:
    template <class Screen>
    Screen* onTop() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<Screen*>(nav->topViewController()) : nullptr;
    }
};

TEST_F(ScannerWindowTest, ASamplePictureOfALinkOpensItsPageInTheInAppBrowser) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    // The sample picture names the outside site where the demo puts it.
    sampleserver::OutsideSite outside;
    if (!outside.start(8090)) GTEST_SKIP() << "port 8090, which the sample picture names, is taken";
    ASSERT_NE(openFirstArticle(pointer), nullptr);
    // The link is at the article's end.
    script("document.getElementById('scan-link').scrollIntoView({block:'center'})");
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#scan-link"));
    ASSERT_TRUE(spinUntil([&] { return onTop<BarcodeView>() != nullptr; }, 20)) << "no scanner";
    BarcodeView* scanner = onTop<BarcodeView>();
    EXPECT_TRUE(scanner->session.running);
    // Plain words: the picture shows, the message says there is no link, and the scanner stays.
    scanner->scanPictureAtPath(std::string(ZV_SOURCE_DIR) + "/samples/publication/images/scan-words.png");
    ASSERT_TRUE(platform::AlertView::topAlert());
    EXPECT_EQ(platform::AlertView::topAlert()->message(), "No valid VCard or URL received");
    EXPECT_EQ(scanner->barcode->text(), "plain words on a label");
    EXPECT_TRUE(pictureOfWindow("scanner_window.png"));
    platform::AlertView::topAlert()->pressButtonAtIndex(0);
    EXPECT_EQ(onTop<BarcodeView>(), scanner);

    scanner->scanPictureAtPath(std::string(ZV_SOURCE_DIR) + "/samples/publication/images/scan-link.png");
    const auto browserShows = [&] {
        auto* browser = onTop<InAppBrowserController>();
        auto* page = browser ? dynamic_cast<gui::GtkWebView*>(browser->webView.get()) : nullptr;
        return page && !page->isLoading() && page->request().url.absoluteString() == "http://127.0.0.1:8090/";
    };
    ASSERT_TRUE(spinUntil(browserShows, 20)) << "the scanned link did not open";
    for (const auto& screen : delegate().navController()->viewControllers())
        EXPECT_EQ(dynamic_cast<BarcodeView*>(screen.get()), nullptr) << "the scanner closed before the browser opened";
    spinUntil([] { return false; }, 2);  // the browser's slide in ends
    EXPECT_TRUE(pictureOfWindow("scanner_browser.png"));
    outside.stop();
}

}  // namespace
