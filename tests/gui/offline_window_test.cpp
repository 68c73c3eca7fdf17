// A category kept for offline reading in a real window against the local sample server: the home
// page's "Keep offline" shows the progress and the result, the banner comes, and with the server
// stopped and the network gone an article of the kept category opens with its pictures from the
// device. Categories kept by an earlier run show as kept from the first home page on. Pictures
// are kept in the build folder. Needs Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"
#include "documents/ZLDocumentDBManager.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ToastView.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class OfflineWindowTest : public readertest::ReaderWindowTest {
protected:
    std::string keepText(const std::string& cid = "101") {
        return pageValue("(document.getElementById('keep-" + cid + "') || {}).textContent || ''");
    }
    // The four cards' words, in the order of the home page.
    std::string cardWords() {
        return pageValue("Array.prototype.map.call(document.querySelectorAll('#categories .keep'), "
                         "function (k) { return k.id + ': ' + k.textContent; }).join(', ')");
    }
    // The banner's text, "" when none is shown.
    std::string banner() {
        auto* toast = delegate().window() ? dynamic_cast<platform::ToastView*>(delegate().window()->viewWithTag(platform::ToastView::kTag))
                                          : nullptr;
        return toast ? toast->textLabel().text() : "";
    }
};

TEST_F(OfflineWindowTest, AKeptCategoryShowsItsProgressAndItsArticleOpensWithItsPicturesOffline) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    startServer();
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    ASSERT_TRUE(spinUntil([&] { return keepText() == "Keep offline"; }, 10)) << keepText();

    // A category kept while the launch still caches the design ends only after that: the launch
    // is let finish first, so the wait below is the keeping's alone.
    spinUntil([] { return platform::UserDefaults::standardUserDefaults().boolForKey("appCache"); }, 60);
    // The page lays itself out again as its pictures arrive: the click waits for them.
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#keep-101"));
    std::vector<std::string> seen;
    std::string bannerText;
    ASSERT_TRUE(spinUntil([&] {
        const std::string now = keepText();
        if (seen.empty() || seen.back() != now) seen.push_back(now);
        if (bannerText.empty()) bannerText = banner();
        return now == "Kept offline";
    }, 90)) << (seen.empty() ? std::string() : seen.back());
    for (const auto& text : seen)
        EXPECT_TRUE(text == "Keep offline" || text.rfind("Keeping", 0) == 0 || text == "Kept offline") << text;
    if (bannerText.empty()) spinUntil([&] { return !(bannerText = banner()).empty(); }, 5);
    EXPECT_EQ(bannerText, "The section is kept for offline reading.");
    EXPECT_FALSE(dynamic_cast<ZVArticlesViewController*>(topScreen())) << "the card's link was not followed";

    // The server gone and no network: the World list and its article with the documents.
    server->stop();
    platform::Reachability::setForcedStatus(platform::NotReachable);
    delegate().setIsReachable(false);
    ASSERT_TRUE(clickElement(pointer, "#categories .card:nth-of-type(1) .chip:nth-of-type(1)"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<ZVArticlesViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); }, 30));
    ASSERT_TRUE(spinUntil([&] { return script("document.querySelectorAll('#articles .row').length") != "0"; }, 10));
    ASSERT_TRUE(clickElement(pointer, "#articles .row:nth-of-type(2)"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<ZVArticleViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); }, 30))
        << "the kept article did not open offline";
    EXPECT_TRUE(spinUntil([&] { return allImagesShown(); }, 20)) << "pictures of the kept article are missing";
    const auto picture = pictureOfWindow("offline-article-window.png");
    ASSERT_TRUE(picture) << "no picture of the window";

    // Its PDF is on the device: asked for again, it is there at once, with no network.
    ASSERT_TRUE(clickElement(pointer, "#doc-link"));
    EXPECT_TRUE(spinUntil([&] { return script("document.getElementById('doc-status').textContent") == "Kept on this device (100 %)"; }, 10))
        << script("document.getElementById('doc-status').textContent");
}

// The home page asks for every card while the splash is still on top: the answers go to the
// home page itself. Two of the four sections are kept, neither the last card, so every card's
// question has to reach the reader. The cards ask as the page is read; the page's scripts after
// them (the refresh link's and the notification badge's answers) must still run.
TEST_F(OfflineWindowTest, SectionsKeptByAnEarlierRunShowAsKeptOnTheFirstHomePageAndAfterARotation) {
    // An earlier run, to its home page and its design cached.
    startServer();
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    ASSERT_TRUE(spinUntil([] { return platform::UserDefaults::standardUserDefaults().boolForKey("appCache"); }, 60));
    {
        ZLDocumentDBManager records;
        for (int category : {101, 103})
            ASSERT_TRUE(records.addCategoryInfoInDb({{"categoryId", category}, {"status", 4}, {"createdAt", "2026-12-01 08:00:00"}}));
    }

    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    const std::string kept = "keep-101: Kept offline, keep-102: Keep offline, keep-103: Kept offline, keep-104: Keep offline";
    EXPECT_TRUE(spinUntil([&] { return cardWords() == kept; }, 10)) << cardWords();
    EXPECT_EQ(pageValue("typeof oTmpl.homeRefreshed + ' ' + typeof oTmpl.notificationCount"), "function function")
        << "the home page was not read to its end";
    EXPECT_TRUE(pictureOfWindow("kept-sections-home-window.png"));

    ASSERT_TRUE(host_->rotate());
    host_->sync();
    ASSERT_TRUE(waitForHomePage());
    EXPECT_TRUE(spinUntil([&] { return cardWords() == kept; }, 10)) << cardWords();
    EXPECT_TRUE(pictureOfWindow("kept-sections-home-window-landscape.png"));
}

}  // namespace
