// The documents of the sample article in a real window against the local sample server: the map
// and the tide notes open in the previewer (a picture and a text view, pictured in the build
// folder), the report is fetched whole and opens in the reader, whose page the X pointer drags to
// the next, and opens again once held (online and offline), and a page of the server
// renders to a PDF file of the paper asked through GTK's print-to-file path. Needs Xvfb (run under
// xvfb-run).

#include <gtest/gtest.h>

#include <memory>

#include "SampleDocuments.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "pdfreader/PDFDocument.h"
#include "pdfreader/QLPreviewController.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/FileUtil.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/TextView.h"
#include "reader_window_support.h"
#include "screens/NDHTMLtoPDF.h"
#include "templates/NDHTMLtoPDFDelegate.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

bool isBlue(unsigned c) {
    const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    return b > r + 30 && b >= g;
}
bool isDark(unsigned c) { return ((c >> 16) & 0xff) < 90 && ((c >> 8) & 0xff) < 90 && (c & 0xff) < 90; }

class DocumentPreviewWindowTest : public readertest::ReaderWindowTest {
protected:
    QLPreviewController* previewer() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<QLPreviewController*>(nav->topViewController()) : nullptr;
    }

    // Clicks the article's link `selector` and waits for the previewer to show its item.
    QLPreviewController* preview(viewtest::FakePointer& pointer, const std::string& selector) {
        if (!clickInArticleWhenSettled(pointer, selector)) return nullptr;
        if (!spinUntil([&] { return previewer() && previewer()->contentView(); }, 30)) return nullptr;
        return previewer();
    }

    int countWhere(const viewtest::Picture& picture, bool (*test)(unsigned)) {
        int n = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) n += test(picture.at(x, y)) ? 1 : 0;
        return n;
    }
};

TEST_F(DocumentPreviewWindowTest, TheArticlesMapAndTideNotesOpenInThePreviewer) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NE(openFirstArticle(pointer), nullptr);
    // The article page itself shows no blue beyond its masthead: the map's sky is the previewer's.
    const auto before = pictureOfWindow("document-preview-article.png");
    ASSERT_TRUE(before);
    const int blueBefore = countWhere(*before, isBlue);

    auto* map = preview(pointer, "#map-link");
    ASSERT_NE(map, nullptr) << "the map was not previewed";
    EXPECT_EQ(map->itemKind(), QLPreviewController::ItemKind::Picture);
    EXPECT_NE(map->itemPath().find("harbour-map.jpg"), std::string::npos) << map->itemPath();
    const auto mapPicture = pictureOfWindow("document-preview-picture.png");
    ASSERT_TRUE(mapPicture);
    EXPECT_GT(countWhere(*mapPicture, isBlue), blueBefore + 5000) << "the map's blue sky is not drawn";

    // Back to the article, then the tide notes.
    // (A download that a page starts while another is still reported is dropped without a word
    // when it names a viewer: the map's must have ended.)
    delegate().navController()->popViewControllerAnimated(false);
    ASSERT_TRUE(spinUntil([&] { return topScreen() && homeWebView() && !homeWebView()->isLoading(); }, 10));
    ASSERT_TRUE(spinUntil([&] { return !ZLDocumentRequestHandler::sharedHandler().downloadIsInProgress(); }, 10));
    // The window draws the article again before the pointer reaches its page.
    ASSERT_TRUE(spinUntil([&] { host_->sync(); return gui::waitForFrames(host_->contentWidget(), 3, 2); }, 10));
    auto* notes = preview(pointer, "#notes-link");
    ASSERT_NE(notes, nullptr) << "the tide notes were not previewed";
    EXPECT_EQ(notes->itemKind(), QLPreviewController::ItemKind::Text);
    auto* text = dynamic_cast<platform::TextView*>(notes->contentView());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().rfind("Harbour Gazette: tide notes for the week", 0), 0u) << text->text();
    EXPECT_FALSE(text->isEditable());
    const auto notesPicture = pictureOfWindow("document-preview-text.png");
    ASSERT_TRUE(notesPicture);
    EXPECT_GT(countWhere(*notesPicture, isDark), 200) << "no text drawn";
    EXPECT_LT(countWhere(*notesPicture, isBlue), blueBefore + 5000) << "the map still shows";
}

TEST_F(DocumentPreviewWindowTest, TheArticlesReportLinkOpensTheWholeReportInTheReaderWhichTheArticlesPointerPages) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#report-link"));
    // Fetched whole, then opened at once: no article screen is completing a redirect.
    auto reader = [&] { return readerOnTop(); };
    auto drawn = [&](int page) { return readerPageDrawn(page); };
    ASSERT_TRUE(spinUntil([&] { return drawn(1); }, 30)) << "the report did not open in the reader";
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey("openPDF")) << "a later article would open it again";
    const std::string stored = reader()->document()->filePath();
    EXPECT_NE(stored.find(sampleserver::kReportDocumentName), std::string::npos) << stored;
    EXPECT_EQ(reader()->maximumPage(), sampleserver::kReportPageCount);
    platform::Error error;
    auto report = CGPDFDocumentCreateUsingUrl(stored, std::nullopt, &error);
    ASSERT_TRUE(report) << error.localizedDescription();
    EXPECT_EQ(report->pageSize(1).width, 595);
    EXPECT_EQ(report->pageSize(1).height, 842);
    viewtest::spinFor(0.2);
    const auto first = pictureOfWindow("document-report-page1.png");
    ASSERT_TRUE(first);
    EXPECT_GT(countWhere(*first, isDark), 200) << "the report's page 1 is not drawn";

    // The X server's pointer drags the page to the left: the pager turns to page 2.
    const platform::Size size = reader()->view().bounds().size;
    auto screen = [&](platform::Point p) {
        int x = 0, y = 0;
        EXPECT_TRUE(pointer.screenPoint(host_->contentWidget(), p, x, y));
        return std::pair<int, int>{x, y};
    };
    const double middle = size.height / 2;
    auto [fromX, fromY] = screen({size.width - 20, middle});
    pointer.moveTo(fromX, fromY);
    pointer.press(true);
    for (int i = 1; i <= 6; ++i) {
        auto [x, y] = screen({size.width - 20 - (size.width - 110) * i / 6, middle});
        pointer.moveTo(x, y, 0.02);
    }
    pointer.press(false);
    ASSERT_TRUE(spinUntil([&] { return drawn(2); }, 15)) << "the drag did not reach the pager";
    viewtest::spinFor(0.2);
    ASSERT_TRUE(pictureOfWindow("document-report-page2.png"));

    // Done goes back to the article.
    auto& done = reader()->mainToolbar()->doneButton();
    auto [doneX, doneY] = screen(done.convertRectToView(done.bounds(), nullptr).center());
    pointer.moveTo(doneX, doneY);
    pointer.press(true);
    pointer.press(false);
    ASSERT_TRUE(spinUntil([&] { return topScreen() == article; }, 10)) << "Done did not go back";
    EXPECT_EQ(ReaderDocument::withDocumentFilePath(stored, std::nullopt)->pageNumber(), 2);
}

TEST_F(DocumentPreviewWindowTest, TheHeldReportOpensAgainOnlineAndOffline) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    const auto fetches = [&] {
        int n = 0;
        for (const auto& r : server->requests()) n += r.path.find(sampleserver::kReportDocumentName) != std::string::npos;
        return n;
    };
    struct Case {
        const char* name;
        bool online;
    };
    // The first tap fetches the report; the later ones find it held.
    for (const Case& c : {Case{"first", true}, Case{"held, online", true}, Case{"held, offline", false}}) {
        SCOPED_TRACE(c.name);
        if (!c.online) {
            platform::Reachability::setForcedStatus(platform::NotReachable);
            delegate().setIsReachable(false);
        }
        ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#report-link"));
        ASSERT_TRUE(spinUntil([&] { return readerPageDrawn(1); }, 30)) << "the report did not open in the reader";
        EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey("openPDF")) << "a later article would open it again";
        EXPECT_EQ(fetches(), 1) << "a held report is not fetched again";
        EXPECT_TRUE(pictureOfWindow(std::string("document-report-") + (c.online ? "online" : "offline") + ".png"));
        delegate().navController()->popViewControllerAnimated(false);
        ASSERT_TRUE(spinUntil([&] { return topScreen() == article && homeWebView() && !homeWebView()->isLoading(); }, 10));
    }
}

// A page of the server that reports it has rendered once it has loaded, as template pages do.
constexpr const char* kSharedPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Harbour works</title></head><body>"
    "<h1>Harbour works 2025</h1><p>The new quay opened in June; the ferries berth there since.</p>"
    "<p style=\"height:1200px\">The dredging of the inner basin finished two weeks early.</p><p>The end.</p>"
    "<script>addEventListener('load',function(){setTimeout(function(){location='http://appsurl/finished';},0);});</script>"
    "</body></html>";

struct Reports : NDHTMLtoPDFDelegate {
    int succeeded = 0, failed = 0;
    void HTMLtoPDFDidSucceed(NDHTMLtoPDF&) override { ++succeeded; }
    void HTMLtoPDFDidFail(NDHTMLtoPDF&) override { ++failed; }
};

TEST_F(DocumentPreviewWindowTest, ASamplePageRendersToAPdfOfThePaperAskedThroughTheWindowsPrinter) {
    startServer();
    server->addRouteKnob({.method = "GET", .path = "/6.0/shared-page", .body = kSharedPage, .contentType = "text/html"});
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    struct Case {
        const char* name;
        platform::Size paper;
    };
    for (const Case& c : {Case{"portrait", {595, 842}}, Case{"landscape", {842, 595}}}) {
        SCOPED_TRACE(c.name);
        const std::string path = webtest::outputPath(std::string("page-to-pdf-") + c.name + ".pdf");
        platform::removePath(path);
        Reports reports;
        auto converter = NDHTMLtoPDF::createPDFWithURL(platform::Url(server->domainURL() + "shared-page"), path, &reports,
                                                       c.paper, {10, 5, 10, 5});
        ASSERT_TRUE(spinUntil([&] { return reports.succeeded + reports.failed > 0; }, 60)) << "the converter never reported";
        ASSERT_EQ(reports.failed, 0) << (converter->failure ? converter->failure->localizedDescription() : std::string());
        EXPECT_EQ(converter->webview, nullptr) << "the rendering web view stays";
        EXPECT_FALSE(platform::isRegularFile(path + ".partial"));
        platform::Error error;
        auto pdf = CGPDFDocumentCreateUsingUrl(path, std::nullopt, &error);
        ASSERT_TRUE(pdf) << error.localizedDescription();
        // The tall paragraph runs past the first sheet.
        EXPECT_GE(pdf->pageCount(), 2);
        for (int page = 1; page <= pdf->pageCount(); ++page) {
            EXPECT_NEAR(pdf->pageSize(page).width, c.paper.width, 1) << "page " << page;
            EXPECT_NEAR(pdf->pageSize(page).height, c.paper.height, 1) << "page " << page;
        }
    }
}

}  // namespace
