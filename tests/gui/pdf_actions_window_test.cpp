// The PDF viewer's actions in a real window: the outline on the thumbnails screen jumps to its
// page, Ctrl+P's print dialog prints the document to a file with all its pages, and against the
// sample server the bookmark button makes the document's article a favourite there.

#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "GtkWindowHost.h"
#include "TouchInput.h"
#include "pdfreader/PDFDocument.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderViewController.h"
#include "pdfreader/ThumbsViewController.h"
#include "platform/DispatchQueue.h"
#include "platform/Paths.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PrintInteractionController.h"
#include "platform/ui/Window.h"
#include "ServerOptions.h"
#include "reader_window_support.h"
#include "support/PDFFixtures.h"
#include "pdf_viewer_window_support.h"

namespace {

using platform::Rect;

// Fixture for the viewer on its own, without a server. Tests call open() once to fill `viewer`,
// which the later steps and TearDown read; `nav`, `host` and `home` come from the base class.
struct PdfActionsWindow : viewtest::PdfViewerWindowTest {
    PdfActionsWindow() : PdfViewerWindowTest("pdf actions", "pdf-actions-") {}

    // The print controller is shared by the whole process, so its state is reset before and after
    // each test. The print test takes printedJobs().front() as its own job, which holds only if no
    // earlier job is in the list.
    void SetUp() override {
        platform::PrintInteractionController::resetForTesting();
        installReaderScreens();
        PdfViewerWindowTest::SetUp();
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT can leave its print dialog up, so it is dismissed
        // here while the host that presents it still exists.
        if (auto controller = platform::PrintInteractionController::sharedPrintController(); controller->isPresented())
            controller->dismissAnimated(false);
        // `viewer` is null when a test ended before open() made one.
        if (viewer) nav->popToRootViewControllerAnimated(false);
        PdfViewerWindowTest::TearDown();
        // The host goes only after the base class has finished with it, and the print state is
        // reset last, when nothing can present any more.
        host.reset();
        platform::PrintInteractionController::resetForTesting();
    }

    // Five pages, each black in a band lower down than the one before, with an outline.
    std::string outlinedDocument() {
        std::vector<zvtest::FixturePage> pages(5);
        // Bands are 100 high and start 150 apart, so no two pages share one: page 1 is black from
        // 0 to 100, page 4 (i = 3) from 450 to 550. That lets a picture tell the pages apart.
        for (size_t i = 0; i < pages.size(); ++i) pages[i].blackBoxes = {Rect(0, 150.0 * double(i), 612, 100)};
        const std::string path = home.path() + "/Outlined report.pdf";
        // Page numbers count from 1. "Harbour" is the one entry with a non-zero last value; the
        // outline test expects it nested and leading to page 4. The check is an EXPECT because an
        // ASSERT cannot return from a function with a result.
        EXPECT_TRUE(zvtest::writeFixturePDF(path, pages,
                                            {{"Summary", 1, 0}, {"Figures", 2, 0}, {"Harbour", 4, 2}, {"Annex", 5, 0}}));
        return path;
    }
    // A failed ASSERT in here leaves only this method, not the calling test, so callers assert
    // pageDrawn(1) before they touch `viewer`.
    void open(const std::string& path) {
        auto document = ReaderDocument::withDocumentFilePath(path, std::nullopt);
        ASSERT_NE(document, nullptr);
        viewer = ReaderViewController::initWithReaderDocument(document);
        nav->pushViewController(viewer, false);
    }
    // Converting to a null view gives window coordinates, which is what click() takes.
    void clickView(platform::View& view) { click(view.convertRectToView(view.bounds(), nullptr).center()); }
};

TEST_F(PdfActionsWindow, TheOutlineListsTheEntriesAndATapJumpsToThePage) {
    open(outlinedDocument());
    ASSERT_TRUE(pageDrawn(1));
    clickView(viewer->mainToolbar()->thumbsButton());
    ASSERT_TRUE(viewtest::spinUntil([&] { return dynamic_cast<ThumbsViewController*>(nav->presentedViewController()); }, 5));
    auto* screen = dynamic_cast<ThumbsViewController*>(nav->presentedViewController());
    auto& control = screen->mainToolbar()->showControl();
    ASSERT_EQ(control.numberOfSegments(), 3u);
    // A segment is not a view of its own: its frame is in the control's coordinates, so the
    // control converts it to the window's.
    const Rect segment = control.convertRectToView(control.frameOfSegment(ThumbsMainToolbar::kOutlineSegment), nullptr);
    click(segment.center());
    ASSERT_TRUE(viewtest::spinUntil([&] { return screen->showOutline(); }, 5));
    // All four entries have a row at once, the nested one included, without anything being
    // expanded first.
    ASSERT_EQ(screen->outlineView()->numberOfRows(), 4);
    // The first entry shows below the bar, not under it.
    auto* first = dynamic_cast<ThumbsOutlineCell*>(screen->outlineView()->cellForRowAtIndexPath({0, 0}).get());
    ASSERT_NE(first, nullptr);
    const auto& bar = *screen->mainToolbar();
    // The cell and the bar have different parents, so their edges compare only after both are
    // converted to window coordinates.
    EXPECT_GE(first->convertRectToView(first->bounds(), nullptr).minY(),
              bar.convertRectToView(bar.bounds(), nullptr).maxY());
    viewtest::spinFor(0.3);
    const viewtest::Picture shown = picture("outline");
    const viewtest::Picture* outlinePicture = &shown;
    // Dark title text in the rows, the nested entry further right than the one above it.
    auto* nested = dynamic_cast<ThumbsOutlineCell*>(screen->outlineView()->cellForRowAtIndexPath({0, 2}).get());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->titleLabel().text(), "Harbour");
    const Rect text = nested->titleLabel().convertRectToView(nested->titleLabel().bounds(), nullptr);
    EXPECT_GT(outlinePicture->count(Rect(text.minX(), text.minY(), 80, text.height()), 0x000000, 90), 10);
    // The strip from the window's left edge to 2 points before the title must hold no dark pixel,
    // so the indent is really empty. It is trimmed by 4 points above and below to stay inside the
    // row.
    EXPECT_EQ(outlinePicture->count(Rect(0, text.minY() + 4, text.minX() - 2, text.height() - 8), 0x000000, 90), 0);

    click(text.center());
    // The tap has two effects, checked in turn: the thumbnails screen goes away, then the viewer
    // beneath draws page 4, the target of "Harbour".
    ASSERT_TRUE(viewtest::spinUntil([&] { return nav->presentedViewController() == nullptr; }, 5));
    ASSERT_TRUE(pageDrawn(4));
}

TEST_F(PdfActionsWindow, CtrlPPrintsTheDocumentToAFileWithAllItsPages) {
    const std::string path = outlinedDocument();
    open(path);
    ASSERT_TRUE(pageDrawn(1));
    // Ctrl+P on the viewer shows GTK's print dialog for the document.
    ASSERT_TRUE(host->printTopScreen());
    auto controller = viewer->printInteraction();
    ASSERT_NE(controller, nullptr);
    GtkPrintUnixDialog* dialog = nullptr;
    // The dialog may appear some turns of the main loop later, so the condition stores the pointer
    // on each try and ends once it is set.
    ASSERT_TRUE(viewtest::spinUntil([&] { return (dialog = host->printPresenter().dialogFor(*controller)) != nullptr; }, 5));
    // The dialog starts from both sides on the long edge and the document's name as the file's.
    const auto given = gui::GtkPrintPresenter::settingsFor(*controller);
    EXPECT_EQ(gtk_print_settings_get_duplex(given.get()), GTK_PRINT_DUPLEX_HORIZONTAL);
    // The file name offered is the job name without its extension: "Outlined report.pdf" gives
    // "Outlined report".
    EXPECT_STREQ(gtk_print_settings_get(given.get(), GTK_PRINT_SETTINGS_OUTPUT_BASENAME), "Outlined report");
    // GTK hands over a new settings object here, so it is adopted without another reference.
    // Editing the dialog's own settings keeps the duplex choice, which the finished job must still
    // report as LongEdge.
    auto settings = gui::GObjectPtr<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(dialog));

    // The person picks "Print to File" with a file of their own and presses Print.
    const std::string out = home.path() + "/printed.pdf";
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gchar* uri = g_filename_to_uri(out.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    gtk_print_unix_dialog_set_settings(dialog, settings.get());
    // GTK finds printers asynchronously, so the one named in the settings becomes the selected one
    // only after its backend has listed it.
    ASSERT_TRUE(viewtest::spinUntil(
        [&] {
            GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
            return printer && std::string(gtk_printer_get_name(printer)) == "Print to File";
        },
        20))
        << "the file printer is not offered";
    viewtest::spinFor(0.3);
    const std::string shot = picturePath("pdf-actions-print-dialog");
    // The result is an error if there is one, so false means the picture was saved.
    EXPECT_FALSE(gui::saveScreenshot(GTK_WIDGET(dialog), shot));
    // Sends the response the Print button would give.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    ASSERT_TRUE(viewtest::spinUntil([&] { return !platform::PrintInteractionController::printedJobs().empty(); }, 20));
    const auto job = platform::PrintInteractionController::printedJobs().front();
    EXPECT_EQ(job.jobName, "Outlined report.pdf");
    EXPECT_EQ(job.printer, "Print to File");
    EXPECT_EQ(job.duplex, platform::PrintInfoDuplex::LongEdge);
    EXPECT_EQ(job.outputPath, out);
    EXPECT_FALSE(controller->isPresented());
    EXPECT_EQ(host->printPresenter().dialogFor(*controller), nullptr);
    // The job can be recorded before its output is on disk, and a file exists before it has
    // content, hence the wait for a size above zero.
    ASSERT_TRUE(viewtest::spinUntil([&] { return std::filesystem::exists(out) && std::filesystem::file_size(out) > 0; }, 10));
    auto printed = CGPDFDocumentCreateUsingUrl(out, std::nullopt);
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(printed->pageCount(), 5);
}

class PdfFavouriteWindowTest : public readertest::ReaderWindowTest {};

TEST_F(PdfFavouriteWindowTest, TheBookmarkButtonMakesTheArticleAFavouriteOnTheServer) {
    ZVViewController* home = launchSampleToHome();
    ASSERT_NE(home, nullptr);
    const std::string path = platform::Paths::documentsDirectory() + "/annual-report.pdf";
    // Overwriting keeps a copy left in the documents folder from failing the test.
    std::filesystem::copy_file(sampleserver::defaultPublicationDir() + "/documents/annual-report.pdf", path,
                               std::filesystem::copy_options::overwrite_existing);
    auto document = ReaderDocument::withDocumentFilePath(path, std::nullopt);
    ASSERT_NE(document, nullptr);
    auto viewer = ReaderViewController::initWithReaderDocument(document);
    // This ties the PDF to an article: item_id 5004 is the number looked for below in the request
    // path and in the server's list.
    viewer->setPdfInfoDict({{"item_id", "5004"}, {"category_id", "201"}, {"item_title", "Northern pass reopens after the snow"}});
    delegate().navController()->pushViewController(viewer, false);
    ASSERT_TRUE(webtest::spinUntil([&] { return viewer->mainToolbar() && viewer->currentPage() == 1; }, 10));
    viewtest::spinFor(0.3);

    auto& mark = viewer->mainToolbar()->markButton();
    const auto at = mark.convertRectToView(mark.bounds(), nullptr).center();
    ASSERT_TRUE(viewtest::untilShown(*host_));
    // The tap goes straight to the host's input with its own timestamps, 0.05 apart, so its length
    // does not depend on how fast the test runs.
    host_->input().pointerDown(at, 1);
    host_->input().pointerUp(at, 1.05);
    // The local bookmark and the button's tag change within the tap itself, so they are checked
    // without waiting; only the request to the server needs a wait.
    EXPECT_EQ(document->bookmarks(), std::set<int>{1});
    EXPECT_EQ(mark.tag(), 1);
    std::string deviceId;
    ASSERT_TRUE(webtest::spinUntil(
        [&] {
            for (const auto& r : server->requests()) {
                // The device's id is known only from the request, right after this prefix. A path
                // ending in "5004/abc/x" leaves "abc/x", which is cut at the slash to "abc" after
                // the wait.
                const std::string head = "/6.0/ajax/addFavorite/40374/5004/";
                if (r.path.rfind(head, 0) == 0) deviceId = r.path.substr(head.size());
            }
            return !deviceId.empty();
        },
        20))
        << "the favourite did not reach the server";
    if (auto slash = deviceId.find('/'); slash != std::string::npos) deviceId.resize(slash);

    // The device's favourites on the server hold the article.
    httplib::Client client("127.0.0.1", server->port());
    auto answer = client.Post("/6.0/getjson/favorites/40374/" + deviceId, "{}", "application/json");
    ASSERT_TRUE(answer);
    // The quotes make the whole id match, so an id such as 15004 does not count.
    EXPECT_NE(answer->body.find("\"5004\""), std::string::npos) << answer->body;
    // The viewer is popped while the window still runs, and the short spin lets the main loop
    // handle what that sets off before teardown.
    delegate().navController()->popViewControllerAnimated(false);
    viewtest::spinFor(0.2);
}

}  // namespace
