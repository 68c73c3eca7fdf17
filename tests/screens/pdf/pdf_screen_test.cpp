// A page made into a PDF: the converted file opens in the PDF screen over the page's screen, with
// the PDF dictionary filled from the page's share data; the screen's buttons go to its delegate;
// the PDF prints only when the page allows it and the file is still there, and mails as an
// attachment.

#include "templates/screen/screen_fixture.h"

#include "support/PDFFixtures.h"

#include "appshell/ZVMainWindow.h"
#include "documents/ZLDocumentManager.h"
#include "engagement/OS_6_ShareViewController.h"
#include "pdfreader/PDFDocument.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PrintInteractionController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "screens/NDHTMLtoPDF.h"
#include "screens/ZVPDFViewController.h"
#include "screens/ZVScreenFactory.h"

#include <filesystem>

namespace {

using platform::Json;
namespace fs = std::filesystem;

// The tests find the loading overlay in the navigation view by this tag. convertPage first checks
// that the overlay is there, so the later checks that it is gone can't pass merely because the tag
// is wrong.
constexpr int kLoadingOverlayTag = 988;

// A web view whose page layout writes a real PDF of two pages.
class PrintingWebView : public platform::HeadlessWebView {
protected:
    // The file is written at once, but the result is posted to the main loop, so the converter
    // hears of it during a later drain and not inside its own call. The pages take the size the
    // converter asked for.
    void printToPDFImpl(const PdfPageSetup& setup, const std::string& path,
                        std::function<void(const std::optional<platform::Error>&)> completion) override {
        std::vector<zvtest::FixturePage> pages(2);
        for (auto& page : pages) page.width = setup.width, page.height = setup.height;
        const bool written = zvtest::writeFixturePDF(path, pages);
        // The lambda captures by value because it runs after this function has returned.
        platform::MainLoop::main().post([completion, written] {
            completion(written ? std::nullopt : std::optional<platform::Error>(platform::Error("test", 1)));
        });
    }
};

// Sets a page (top) in a window's navigation stack and offers two ways on: convertPage gives the
// converter, whether or not the conversion works, and openConvertedPage gives the PDF screen that
// a successful one opens. The web view factory decides which outcome a test gets.
class PDFPreviewTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window = std::make_shared<ZVMainWindow>(platform::Rect(0, 0, 768, 1024));
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        app().setWindow(window);
        // The print controller and the mail composers are reached through static functions, so
        // state left by another test would show up here.
        platform::PrintInteractionController::resetForTesting();
        platform::MailComposer::resetForTesting();
        // The converted page stands for one of the app's own pages, which may say it has finished.
        platform::WebView::setOwnPagePolicy([](const platform::Url&) { return true; });
        top = push("ArticlePage", "http://example.test/article/5002");
        // There is no "print" key here: the dictionary check below relies on the app filling in
        // "true" by itself. The pdfFileName turns up again as the file's name and as the print
        // job's name.
        top->setShareDict(Json{{"pdfFileName", "Harbour works"},
                               {"emailSubj", "Harbour works 2025"},
                               {"emailBody", "<p>The new quay opened in June.</p>"}});
        loop->drain();
    }
    // The factory, the page policy, the print and mail state and the app's window outlive the
    // fixture, so they are put back before the base takes down its own part.
    void TearDown() override {
        platform::WebView::setFactory(nullptr);
        platform::WebView::setOwnPagePolicy(nullptr);
        platform::PrintInteractionController::resetForTesting();
        platform::MailComposer::resetForTesting();
        app().setWindow(nullptr);
        ScreenTest::TearDown();
    }
    // The factory has to be in place before the converter makes its web view. Without this call
    // the conversion runs on the plain headless view and fails, which the failure test uses.
    static void usePrintingWebViews() {
        platform::WebView::setFactory([](const platform::Rect& frame) -> std::shared_ptr<platform::WebView> {
            auto view = std::make_shared<PrintingWebView>();
            view->setFrame(frame);
            return view;
        });
    }
    // Shares the page as a PDF as the share sheet's PDF target does, and lets the page finish.
    std::shared_ptr<NDHTMLtoPDF> convertPage() {
        // The document manager is a temporary, so the test's own hold on the conversion is the
        // returned converter.
        auto converter = std::make_shared<ZLDocumentManager>()->generatePdfForRequest("http://example.test/print/5002");
        EXPECT_TRUE(converter);
        if (!converter) return nullptr;
        // This is checked before the loop runs, so the overlay has to be up by the time
        // generatePdfForRequest returns.
        EXPECT_TRUE(nav->view().viewWithTag(kLoadingOverlayTag)) << "the loading overlay shows while the page converts";
        loop->drain();
        // The page reports that it is ready by loading this address, and that starts the PDF
        // layout. The cast holds for both kinds of view used here, since PrintingWebView derives
        // from HeadlessWebView.
        static_cast<platform::HeadlessWebView&>(*converter->webview).simulatePageLoad("http://appsurl/finished");
        // Runs the completion that PrintingWebView posted. Before this drain the PDF screen is not
        // yet open.
        loop->drain();
        return converter;
    }
    // Gives null when another screen is on top, so callers assert on the result before using it.
    ZVPDFViewController* pdfScreenOnTop() const { return dynamic_cast<ZVPDFViewController*>(nav->topViewController()); }
    // The PDF screen over the page, for a converted page (its file kept in the document folder).
    ZVPDFViewController* openConvertedPage() {
        // The returned pointer is raw and owns nothing. Once Done has closed the screen, it stays
        // valid only if someone else holds the screen.
        usePrintingWebViews();
        auto converter = convertPage();
        return converter ? pdfScreenOnTop() : nullptr;
    }

    std::shared_ptr<ZVMainWindow> window;
    std::shared_ptr<TestScreen> top;
    platform::LogCapture log;
};

TEST_F(PDFPreviewTest, AWrittenPdfOpensInThePdfScreenForTheConvertersFileWithTheDictionaryFilled) {
    usePrintingWebViews();
    // Uses convertPage and not openConvertedPage because the converter's PDFpath is needed for the
    // comparison below.
    auto converter = convertPage();
    ASSERT_TRUE(converter);
    auto* screen = pdfScreenOnTop();
    ASSERT_NE(screen, nullptr) << "no PDF screen over the page";
    // The file the converter wrote, in the document folder, named by the share data.
    EXPECT_EQ(screen->mPath, converter->PDFpath);
    EXPECT_EQ(fs::path(screen->mPath).filename(), "Harbour works.pdf");
    // Opening the file as a PDF document shows that it has real content; the path checks above
    // would pass without it.
    ASSERT_TRUE(CGPDFDocumentCreateUsingUrl(screen->mPath, std::nullopt));
    EXPECT_EQ(top->pdfViewController.get(), screen);
    EXPECT_EQ(top->pdfFilePath(), screen->mPath);
    EXPECT_EQ(top->pDFDictionary, (Json{{"name", "Harbour works"},
                                        {"print", "true"},
                                        {"emailSubj", "Harbour works 2025"},
                                        {"emailBody", "<p>The new quay opened in June.</p>"}}));
    EXPECT_FALSE(top->startDocumentViewerTime().empty());
    // The overlay does not stay over the new screen; the screen shows the file.
    EXPECT_FALSE(nav->view().viewWithTag(kLoadingOverlayTag));
    ASSERT_TRUE(screen->pdfWebView);
    EXPECT_EQ(screen->pdfWebView->request().url, platform::Url::fileUrlWithPath(screen->mPath));
    EXPECT_FALSE(top->PDFCreator) << "the converter is let go once it has reported";

    // Done goes back to the page.
    screen->doneTapped();
    loop->advance(1);
    EXPECT_EQ(nav->topViewController(), top.get());
    EXPECT_FALSE(top->pdfViewController);
}

TEST_F(PDFPreviewTest, AFailedConversionTakesTheOverlayAwayLogsTheReasonAndOpensNothing) {
    // The headless web view cannot lay out pages: the conversion fails once the page has finished.
    auto converter = convertPage();
    // A converter comes back even here, because it is returned before the page has loaded. The
    // failure shows later, in the log and in the screen that does not open.
    ASSERT_TRUE(converter);
    EXPECT_FALSE(nav->view().viewWithTag(kLoadingOverlayTag));
    EXPECT_TRUE(log.contains("HTMLtoPDF did fail (this web view cannot lay out pages to print)"));
    EXPECT_EQ(nav->topViewController(), top.get());
    EXPECT_FALSE(top->pdfViewController);
    EXPECT_FALSE(top->PDFCreator);
}

TEST_F(PDFPreviewTest, ThePdfPrintsOnlyWhenThePageSaysTrueAndTheFileIsThere) {
    struct Case {
        const char* print;  // the page's "print"; nullptr: the page gives none
        bool fileGone;
        bool prints;
        const char* logged;
    };
    // A page that gives no "print" value may print, and the value is compared case for case:
    // "TRUE" is refused just like "false". The last row allows printing but removes the file, so
    // it reaches the separate check for the file.
    const Case cases[] = {
        {nullptr, false, true, ""},
        {"true", false, true, ""},
        {"TRUE", false, false, "does not allow printing"},
        {"false", false, false, "does not allow printing"},
        {"true", true, false, "is gone: nothing to print"},
    };
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.print ? c.print : "(none)") + (c.fileGone ? ", file gone" : ""));
        // The share data carries over from one case to the next, so a case without a "print" value
        // erases the key and does not count on its place in the table.
        Json share = top->shareDict();
        if (c.print) share["print"] = c.print;
        else share.erase("print");
        // Set before the conversion, because the PDF dictionary is already filled from the share
        // data when the PDF screen opens.
        top->setShareDict(share);
        auto* screen = openConvertedPage();
        ASSERT_NE(screen, nullptr);
        if (c.fileGone) {
            ASSERT_TRUE(platform::removePath(screen->mPath));
        }
        // A share popover shows over the PDF screen: a print panel on a tablet closes it first.
        auto popover = std::make_shared<platform::PopoverController>(std::make_shared<TestScreen>());
        popover->presentPopoverFromRect(platform::Rect(740, 30, 1, 1), &screen->view(), platform::PopoverArrowDirectionUp, false);
        top->iPadSharePopOver = popover;
        // Two neighbouring rows expect the same refusal text. Without clearing, the line logged
        // for "TRUE" would satisfy the check for "false".
        log.clear();

        top->previewPressed();
        auto controller = platform::PrintInteractionController::sharedPrintController();
        EXPECT_EQ(controller->isPresented(), c.prints);
        // A refused print leaves the share popover open; the popover closes just when the print
        // panel comes up.
        EXPECT_EQ(popover->isPopoverVisible(), !c.prints);
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
        if (c.prints) {
            EXPECT_EQ(top->printInteraction, controller);
            EXPECT_TRUE(controller->showsPageRange);
            EXPECT_EQ(controller->printInfo.outputType, platform::PrintInfoOutputType::General);
            ASSERT_TRUE(controller->print());
            // The count of one holds in every printing case because the reset at the end of each
            // pass empties the list of jobs.
            ASSERT_EQ(platform::PrintInteractionController::printedJobs().size(), 1u);
            const auto job = platform::PrintInteractionController::printedJobs().front();
            EXPECT_EQ(job.filePath, screen->mPath);
            EXPECT_EQ(job.jobName, "Harbour works");
            EXPECT_EQ(job.duplex, platform::PrintInfoDuplex::LongEdge);
        }
        // Takes the stack back to the page, so that the next case converts from there and gets a
        // new file and a new screen.
        screen->doneTapped();
        loop->advance(1);
        top->iPadSharePopOver.reset();
        platform::PrintInteractionController::resetForTesting();
    }
}

TEST_F(PDFPreviewTest, APrintThatFailsIsLoggedWithItsDomainAndCode) {
    auto* screen = openConvertedPage();
    ASSERT_NE(screen, nullptr);
    top->previewPressed();
    auto controller = platform::PrintInteractionController::sharedPrintController();
    ASSERT_TRUE(controller->isPresented());
    controller->finishFailed(platform::Error("PrintErrorDomain", 4));
    EXPECT_TRUE(log.contains("FAILED! due to error in domain PrintErrorDomain with error code 4"));
    // A cancel is no failure.
    log.clear();
    // The second press shows the print panel again after the failure, and the cleared log makes
    // sure that the check below sees the cancel alone.
    top->previewPressed();
    controller->finishCancelled();
    EXPECT_FALSE(log.contains("FAILED!"));
}

TEST_F(PDFPreviewTest, ThePdfIsMailedAsAnAttachmentWithTheSubjectAndBodyOfThePage) {
    auto* screen = openConvertedPage();
    ASSERT_NE(screen, nullptr);
    top->emailPressed();
    auto composer = platform::MailComposer::topComposer();
    ASSERT_TRUE(composer);
    const auto& message = composer->message();
    EXPECT_EQ(message.subject, "Harbour works 2025");
    EXPECT_EQ(message.body, "<p>The new quay opened in June.</p>");
    EXPECT_TRUE(message.bodyIsHTML);
    ASSERT_EQ(message.attachments.size(), 1u);
    EXPECT_EQ(message.attachments[0].mimeType, "application/pdf");
    EXPECT_EQ(message.attachments[0].fileName, "Harbour works.pdf");
    // Compares the bytes with the file on disk, so an attachment with the right name but the wrong
    // content fails.
    EXPECT_EQ(message.attachments[0].data, *platform::readFile(screen->mPath));
    // Kept in the outbox: no share and no alert; handed to the mail program it is one "Email" share.
    ASSERT_TRUE(composer->keep());
    EXPECT_EQ(composer->result(), platform::MailComposeResult::Saved);
    EXPECT_FALSE(platform::AlertView::topAlert());
    EXPECT_FALSE(platform::MailComposer::topComposer());

    // A file gone meanwhile: no mail, a log line.
    ASSERT_TRUE(platform::removePath(screen->mPath));
    top->emailPressed();
    EXPECT_FALSE(platform::MailComposer::topComposer());
    EXPECT_TRUE(log.contains("is gone: nothing to mail"));
}

// ---- the PDF screen's buttons ---------------------------------------------------------------------

struct RecordingDelegate : ZVPDFViewControllerDelegate {
    // Keeps the calls in the order they arrive. The test compares the whole list once, and later
    // its length, to show that nothing more came in.
    std::vector<std::string> calls;
    void displayPDFActivityView() override { calls.push_back("share"); }
    void closePDF() override { calls.push_back("close"); }
    void resetPDFPopoverIfVisible() override { calls.push_back("rotated"); }
};
// Overrides nothing, so the interface's own default bodies answer the calls.
struct SilentDelegate : ZVPDFViewControllerDelegate {};

TEST_F(PDFPreviewTest, TheScreensButtonsReachTheDelegateThatAnswersAndNoOtherOne) {
    const std::string path = home->path() + "/shown.pdf";
    ASSERT_TRUE(zvtest::writeFixturePDF(path, {zvtest::FixturePage{}}));
    auto recording = std::make_shared<RecordingDelegate>();
    // Built straight from the factory with a file of its own, so no page or converter takes part
    // and the recording delegate is the one that gets the calls.
    auto screen = ZVScreenFactory::pdfScreen("ZVPDFViewController", path, recording);
    nav->pushViewController(screen, false);
    // The views of the interface file: the bar's share and done items, and the web view below it.
    ASSERT_TRUE(screen->shareButton);
    ASSERT_TRUE(screen->pdfWebView);
    EXPECT_EQ(screen->pdfWebView->request().url, platform::Url::fileUrlWithPath(path));
    // The screen has no member for the bar, so it is looked up as the first subview beside the web
    // view. The order of the views in the interface file matters here.
    auto* bar = dynamic_cast<platform::Toolbar*>(screen->pdfWebView->superview()->subviews().front().get());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->items().size(), 3u);
    auto done = bar->items().front();
    EXPECT_EQ(bar->items().back(), screen->shareButton);

    EXPECT_TRUE(screen->shareButton->press());
    EXPECT_TRUE(done->press());
    screen->didRotateFromInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(recording->calls, (std::vector<std::string>{"share", "close", "rotated"}));

    // A delegate that takes none of the calls: the taps change nothing.
    auto silent = std::make_shared<SilentDelegate>();
    screen->delegate = silent;
    screen->shareButton->press();
    done->press();
    // Gives a close the time to happen, so that finding the screen still on top means something.
    loop->advance(1);
    EXPECT_EQ(nav->topViewController(), screen.get());

    // No delegate (or one gone): a rotation does only the base's part.
    silent.reset();
    // Two ways of having no delegate are tried: first the test has let its delegate object go,
    // then the screen's own member is emptied.
    screen->didRotateFromInterfaceOrientation(platform::InterfaceOrientation::Portrait);
    screen->delegate.reset();
    screen->didRotateFromInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft);
    done->press();
    // The recording delegate is still alive but was replaced, so its list stays at the three calls
    // from before.
    EXPECT_EQ(recording->calls.size(), 3u);
    EXPECT_EQ(nav->topViewController(), screen.get());
}

TEST_F(PDFPreviewTest, TheShareButtonShowsThePDFPanelOrClosesAShownTabletPanel) {
    auto* screen = openConvertedPage();
    ASSERT_NE(screen, nullptr);
    struct Case {
        platform::DeviceKind device;
        bool popoverShown;
        bool closes;
    } cases[] = {
        {platform::DeviceKind::Tablet, true, true},
        {platform::DeviceKind::Tablet, false, false},
        {platform::DeviceKind::Phone, true, false},
    };
    // On a tablet the button works as a switch: it closes a visible panel and opens one otherwise.
    // On a phone the popover plays no part, so one that is shown stays shown while the phone panel
    // opens.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device == platform::DeviceKind::Phone ? "phone" : "tablet") +
                     (c.popoverShown ? ", panel shown" : ""));
        platform::Application::shared().setDeviceKind(c.device);
        auto popover = std::make_shared<platform::PopoverController>(std::make_shared<TestScreen>());
        if (c.popoverShown)
            popover->presentPopoverFromRect(platform::Rect(740, 30, 1, 1), &screen->view(), platform::PopoverArrowDirectionUp, false);
        top->iPadSharePopOver = popover;
        screen->shareButton->press();
        EXPECT_EQ(popover->isPopoverVisible(), c.popoverShown && c.device == platform::DeviceKind::Phone);
        if (c.closes) {
            // The press that closes the panel must not open a new one in its place.
            EXPECT_EQ(top->iPadSharePopOver, nullptr);
        } else if (c.device == platform::DeviceKind::Tablet) {
            // A popover pointing up at the PDF screen's share button.
            ASSERT_TRUE(top->iPadSharePopOver);
            EXPECT_TRUE(top->iPadSharePopOver->isPopoverVisible());
            // The popover put in above holds a TestScreen, so finding a share panel here shows
            // that the hidden popover was replaced and not shown again.
            auto* panel = dynamic_cast<OS_6_ShareViewController*>(top->iPadSharePopOver->contentViewController());
            ASSERT_TRUE(panel);
            EXPECT_EQ(panel->interfaceFile(), OS_6_ShareViewController::kPDFTabletInterface);
            EXPECT_EQ(top->iPadSharePopOver->popoverArrowDirection(), platform::PopoverArrowDirectionUp);
        } else {
            ASSERT_TRUE(top->iPhoneShareViewController);
            EXPECT_EQ(top->iPhoneShareViewController->interfaceFile(), OS_6_ShareViewController::kPDFPhoneInterface);
            // The panel lies on the PDF screen's own view; on the page's view it would be hidden
            // underneath.
            EXPECT_EQ(top->iPhoneShareViewController->view().superview(), &screen->view());
        }
        top->dissmissShareController();
        // The phone case leaves this popover visible, and the page's own clean-up is not relied on
        // to close it.
        popover->dismissPopoverAnimated(false);
        loop->drain();
    }
}

TEST_F(PDFPreviewTest, ThePDFPanelsMailButtonMailsThePDF) {
    auto* screen = openConvertedPage();
    ASSERT_NE(screen, nullptr);
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    screen->shareButton->press();
    // This copy keeps the panel alive after the page lets go of it, so that its view can still be
    // checked below.
    auto panel = top->iPhoneShareViewController;
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->mailBtn->simulateTap());
    loop->drain();
    EXPECT_FALSE(top->iPhoneShareViewController);
    EXPECT_EQ(panel->view().superview(), nullptr);
    auto composer = platform::MailComposer::topComposer();
    ASSERT_TRUE(composer);
    ASSERT_EQ(composer->message().attachments.size(), 1u);
    EXPECT_EQ(composer->message().attachments[0].fileName, "Harbour works.pdf");
}

TEST_F(PDFPreviewTest, AnUnloadedViewLetsItsOutletsGoAndLoadsTheFileAgain) {
    auto* screen = openConvertedPage();
    ASSERT_NE(screen, nullptr);
    // Done makes the page drop its hold on the screen and takes it off the stack. Without this
    // copy the raw pointer used below would dangle.
    auto kept = top->pdfViewController;
    screen->doneTapped();
    loop->advance(1);
    // The view must be out of the window before the memory warning, since this test is about
    // unloading a view that is not on display.
    ASSERT_FALSE(kept->view().window());
    kept->didReceiveMemoryWarning();
    EXPECT_FALSE(screen->pdfWebView);
    EXPECT_FALSE(screen->shareButton);
    // Showing the screen again needs its view, which is therefore built anew with new outlets. The
    // path is kept in mPath and not in the view, so the same file can be loaded.
    nav->pushViewController(kept, false);
    ASSERT_TRUE(screen->pdfWebView);
    EXPECT_TRUE(screen->shareButton);
    EXPECT_EQ(screen->pdfWebView->request().url, platform::Url::fileUrlWithPath(screen->mPath));
}

}  // namespace
