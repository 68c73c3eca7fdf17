// A frame of another site inside a template page may not replace the page: the sample's home page
// holds an advertisement of another origin from the start, all of it one link aimed at the top page
// (target=_top). A click of the X server's pointer on it leaves the home page where it was; the
// link opens outside (the screen's router shows it in the in-app browser) and the log says why.
// Tablet and phone. Needs Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"

#include "OutsideSite.h"
#include "engagement/InAppBrowserController.h"
#include "platform/Log.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class ForeignFrameWindowTest : public readertest::ReaderWindowTest, public testing::WithParamInterface<bool> {
protected:
    // The advertisement frame at the top of the home page's body, in the template itself.
    void putAdFrameInTheHomePage() {
        const std::string frame = "<iframe id=\"ad-frame\" src=\"" + outside.rootURL() +
                                  "/ad-frame\" style=\"display:block;width:320px;height:120px;border:0;margin:80px auto 0\"></iframe>";
        for (auto* kinds : {&publication.templates, &publication.phoneTemplates}) {
            auto found = kinds->find("categories");
            if (found == kinds->end()) continue;
            for (auto& entry : found->second) {
                const size_t body = entry.body.find("<body");
                ASSERT_NE(body, std::string::npos) << entry.name;
                entry.body.insert(entry.body.find('>', body) + 1, frame);
            }
        }
    }
    InAppBrowserController* browser() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<InAppBrowserController*>(nav->topViewController()) : nullptr;
    }

    sampleserver::OutsideSite outside;
};

TEST_P(ForeignFrameWindowTest, ATopLinkInAnAdFrameOpensOutsideAndTheHomePageStays) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_TRUE(outside.start(0));
    ASSERT_NO_FATAL_FAILURE(putAdFrameInTheHomePage());
    startServer();
    makeBundle();
    newWindowedProcess();
    if (GetParam()) platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    ZVViewController* home = topScreen();
    gui::GtkWebView* homePage = homeWebView();
    ASSERT_NE(homePage, nullptr);
    const std::string homeAddress = homePage->stringByEvaluatingJavaScript("location.href");
    // The frame's page is in (its document is another origin's: only its load can be seen).
    ASSERT_TRUE(spinUntil(
        [&] {
            return pageValue("(function(){var f=document.getElementById('ad-frame');"
                             "return f && f.getBoundingClientRect().height > 100 ? 'shown' : '';})()") == "shown";
        },
        20));
    spinUntil([] { return false; }, 1);  // the frame's page draws

    platform::LogCapture log;
    ASSERT_TRUE(clickWhenSettled(pointer, "#ad-frame"));
    ASSERT_TRUE(spinUntil([&] { return browser() != nullptr; }, 20))
        << "the ad's link did not open outside; the home page shows "
        << homePage->stringByEvaluatingJavaScript("location.href");
    EXPECT_TRUE(spinUntil(
        [&] {
            return !browser()->webView->isLoading() &&
                   browser()->webView->request().url.absoluteString() == outside.rootURL() + "/second";
        },
        20))
        << "the browser shows " << browser()->webView->request().url.absoluteString();
    EXPECT_TRUE(log.contains("a top-level load the page did not start was stopped and put to the screen: " +
                             outside.rootURL() + "/second"))
        << "no log line";
    // The home page is still the template page, under the browser.
    const auto stack = delegate().navController()->viewControllers();
    ASSERT_GE(stack.size(), 2u);
    EXPECT_EQ(stack[stack.size() - 2].get(), home);
    EXPECT_EQ(homePage->stringByEvaluatingJavaScript("location.href"), homeAddress);
    EXPECT_EQ(homePage->stringByEvaluatingJavaScript("String(!!document.getElementById('categories'))"), "true");
    EXPECT_TRUE(pictureOfWindow(std::string("foreign-frame-") + (GetParam() ? "phone" : "tablet") + ".png").has_value());
}

INSTANTIATE_TEST_SUITE_P(Devices, ForeignFrameWindowTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Phone" : "Tablet"; });

}  // namespace
