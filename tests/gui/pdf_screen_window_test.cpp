// A sample article shared as a PDF in a real window against the local sample server: the share
// sheet's PDF target makes a PDF of the article's page to print, which opens in the generated PDF
// screen (the engine's PDF viewer draws it; pictured in the build folder); Ctrl+P there prints it
// through GTK's print dialog to a file that the document interface reads, and Done goes back to
// the article. Needs Xvfb (run under xvfb-run).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engagement/InAppBrowserController.h"
#include "pdfreader/PDFDocument.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/PrintInteractionController.h"
#include "platform/ui/ShareSheet.h"
#include "platform/ui/Toolbar.h"
#include "reader_window_support.h"
#include "screens/ZVPDFViewController.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

bool isDark(unsigned c) { return ((c >> 16) & 0xff) < 90 && ((c >> 8) & 0xff) < 90 && (c & 0xff) < 90; }

class PdfScreenWindowTest : public readertest::ReaderWindowTest {
protected:
    void SetUp() override {
        ReaderWindowTest::SetUp();
        platform::PrintInteractionController::resetForTesting();
    }
    void TearDown() override {
        if (auto controller = platform::PrintInteractionController::sharedPrintController(); controller->isPresented())
            controller->dismissAnimated(false);
        platform::PrintInteractionController::resetForTesting();
        ReaderWindowTest::TearDown();
    }
    ZVPDFViewController* pdfScreenOnTop() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<ZVPDFViewController*>(nav->topViewController()) : nullptr;
    }
    // Where a rectangle of `view` lies on the X screen's pointer, its centre.
    template <class Pointer>
    void click(Pointer& pointer, const platform::View& view, const platform::Rect& rect) {
        int x = 0, y = 0;
        ASSERT_TRUE(pointer.screenPoint(host_->contentWidget(), view.convertRectToView(rect, nullptr).center(), x, y));
        pointer.moveTo(x, y);
        pointer.press(true);
        pointer.press(false);
    }
    // Dark pixels of the picture inside `view` below its top `skip` points.
    int darkPixelsIn(const viewtest::Picture& picture, const platform::View& view, double skip) {
        const platform::Point origin = inPicture(view, {0, skip});
        const platform::Point end = inPicture(view, {view.bounds().width(), view.bounds().height()});
        int dark = 0;
        for (int y = int(origin.y); y < int(end.y) && y < picture.height; ++y)
            for (int x = int(origin.x); x < int(end.x) && x < picture.width; ++x) dark += isDark(picture.at(x, y)) ? 1 : 0;
        return dark;
    }
};

// GTK's print dialog of a web page runs a loop of its own, from which the page's print returns
// only once it is answered: the answer is given from the main context while that loop runs. Once
// the dialog lists the file printer, it is chosen in the dialog's printer list as a click would
// choose it, and Print is pressed. Without `out` the file is the one the dialog proposes (kept,
// with its name); with `out` the dialog is told that file before the printer is chosen.
class PrintDialogAnswer {
public:
    explicit PrintDialogAnswer(std::string out = "") : out_(std::move(out)) {
        source_ = g_timeout_add(50, &PrintDialogAnswer::look, this);
    }
    ~PrintDialogAnswer() {
        if (source_) g_source_remove(source_);
    }
    bool answered() const { return answered_; }
    const std::string& proposedPath() const { return proposedPath_; }

private:
    static constexpr const char* kFilePrinter = "Print to File";

    // The printer list's row of the file printer, selected; false while the list lacks it.
    static bool chooseFilePrinter(GtkWidget* widget) {
        if (GTK_IS_COLUMN_VIEW(widget)) {
            GtkSelectionModel* rows = gtk_column_view_get_model(GTK_COLUMN_VIEW(widget));
            const guint count = rows ? g_list_model_get_n_items(G_LIST_MODEL(rows)) : 0;
            for (guint i = 0; i < count; ++i) {
                auto* item = static_cast<GObject*>(g_list_model_get_item(G_LIST_MODEL(rows), i));
                const bool file = item && GTK_IS_PRINTER(item) && std::string(gtk_printer_get_name(GTK_PRINTER(item))) == kFilePrinter;
                if (item) g_object_unref(item);
                if (file) return gtk_selection_model_select_item(rows, i, TRUE);
            }
            return false;
        }
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
            if (chooseFilePrinter(child)) return true;
        return false;
    }

    static gboolean look(gpointer data) {
        auto* self = static_cast<PrintDialogAnswer*>(data);
        GtkPrintUnixDialog* dialog = nullptr;
        GListModel* windows = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(windows) && !dialog; ++i) {
            auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
            if (GTK_IS_PRINT_UNIX_DIALOG(window) && gtk_widget_get_visible(window)) dialog = GTK_PRINT_UNIX_DIALOG(window);
            g_object_unref(window);
        }
        if (!dialog) return G_SOURCE_CONTINUE;
        if (!self->chosen_) {
            if (!self->out_.empty()) {
                auto settings = gui::GObjectPtr<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(dialog));
                gchar* uri = g_filename_to_uri(self->out_.c_str(), nullptr, nullptr);
                gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
                g_free(uri);
                gtk_print_unix_dialog_set_settings(dialog, settings.get());
            }
            self->chosen_ = chooseFilePrinter(GTK_WIDGET(dialog));
            return G_SOURCE_CONTINUE;
        }
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
        if (!printer || std::string(gtk_printer_get_name(printer)) != kFilePrinter) return G_SOURCE_CONTINUE;
        // The file printer's options hold the file, by its address.
        auto settings = gui::GObjectPtr<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(dialog));
        if (const char* proposed = gtk_print_settings_get(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI)) {
            if (gchar* path = g_filename_from_uri(proposed, nullptr, nullptr)) {
                self->proposedPath_ = path;
                g_free(path);
            }
        }
        if (self->out_.empty() && !self->proposedPath_.empty()) std::filesystem::remove(self->proposedPath_);
        self->answered_ = true;
        self->source_ = 0;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
    }

    std::string out_;
    std::string proposedPath_;
    bool chosen_ = false;
    bool answered_ = false;
    guint source_ = 0;
};

TEST_F(PdfScreenWindowTest, ShareThenPrintPrintsTheArticleUnderItsTitleAndAFailedPrintSaysSo) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    const std::string title = script("document.getElementById('title') ? document.getElementById('title').textContent : ''");
    ASSERT_FALSE(title.empty());

    // Print, in the share sheet, opens the article's printable page and prints it, to the file
    // the dialog proposes.
    auto answer = std::make_unique<PrintDialogAnswer>();
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "a.share"));
    std::shared_ptr<platform::ShareSheet> sheet;
    ASSERT_TRUE(spinUntil([&] { return (sheet = platform::ShareSheet::topSheet()) && host_->shareSheetPresenter().dialogFor(*sheet); }, 20))
        << "no share sheet";
    GtkWidget* print = host_->shareSheetPresenter().buttonFor(*sheet, "com.zelvo.Print");
    ASSERT_NE(print, nullptr) << "the sheet offers no Print";
    g_signal_emit_by_name(print, "clicked");
    ASSERT_TRUE(spinUntil([&] { return answer->answered(); }, 60)) << "no print dialog";
    const std::string out = answer->proposedPath();
    EXPECT_EQ(std::filesystem::path(out).stem().string(), title) << "the file is named after the page's title";
    // Once the engine has ended the job, the printable page goes and the article is back on top;
    // the file printer wrote the file as the pages came, and it is whole now. (On a busy machine
    // the engine takes long to lay the pages out: the wait is for that end, not for a time.)
    ASSERT_TRUE(spinUntil([&] { return delegate().navController()->topViewController() == article; }, 180))
        << "the printable page stayed after the print";
    platform::Error error;
    PDFDocumentRef printed = CGPDFDocumentCreateUsingUrl(out, std::nullopt, &error);
    ASSERT_TRUE(printed) << "nothing whole was printed: " << error.localizedDescription();
    EXPECT_GE(printed->pageCount(), 1);
    printed.reset();
    std::filesystem::remove(out);
    viewtest::spinFor(0.5);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty()) << "a print that went out is no failure";

    // A file that cannot be written: the reader says the page was not printed.
    answer = std::make_unique<PrintDialogAnswer>("/nonexistent-folder/page.pdf");
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "a.share"));
    ASSERT_TRUE(spinUntil([&] { return (sheet = platform::ShareSheet::topSheet()) && host_->shareSheetPresenter().dialogFor(*sheet); }, 20))
        << "no share sheet the second time";
    print = host_->shareSheetPresenter().buttonFor(*sheet, "com.zelvo.Print");
    ASSERT_NE(print, nullptr);
    g_signal_emit_by_name(print, "clicked");
    ASSERT_TRUE(spinUntil([&] { return answer->answered(); }, 60)) << "no print dialog";
    ASSERT_TRUE(spinUntil([&] { return !platform::AlertView::visibleAlerts().empty(); }, 30)) << "the failure was not told";
    EXPECT_EQ(platform::AlertView::visibleAlerts().front()->title(), "Not printed");
}

TEST_F(PdfScreenWindowTest, ASharedArticleOpensAsAPdfThatPrintsToAFileAndDoneGoesBack) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    const std::string title = script("document.getElementById('title') ? document.getElementById('title').textContent : ''");

    // The share link opens the share sheet; its PDF target makes a PDF of the article's page.
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "a.share"));
    std::shared_ptr<platform::ShareSheet> sheet;
    ASSERT_TRUE(spinUntil([&] { return (sheet = platform::ShareSheet::topSheet()) && host_->shareSheetPresenter().dialogFor(*sheet); }, 20))
        << "no share sheet";
    GtkWidget* pdfTarget = host_->shareSheetPresenter().buttonFor(*sheet, "com.zelvo.pdfSharing");
    ASSERT_NE(pdfTarget, nullptr) << "the sheet offers no PDF";
    g_signal_emit_by_name(pdfTarget, "clicked");

    ASSERT_TRUE(spinUntil([&] { return pdfScreenOnTop() && pdfScreenOnTop()->pdfWebView && !pdfScreenOnTop()->pdfWebView->isLoading(); }, 60))
        << "the PDF screen did not open";
    ZVPDFViewController* screen = pdfScreenOnTop();
    EXPECT_EQ(article->pdfViewController.get(), screen);
    EXPECT_FALSE(delegate().navController()->view().viewWithTag(988)) << "the loading overlay stays over the PDF";
    const std::filesystem::path file(screen->mPath);
    EXPECT_EQ(file.extension(), ".pdf");
    EXPECT_EQ(file.stem(), title) << "the file takes the page's PDF name";
    // Named as a document, not as the article under it (whose title the file takes).
    EXPECT_TRUE(spinUntil([&] { return host_->title().find(title + ".pdf") != std::string::npos; }, 10))
        << "the window does not name the document: " << host_->title();
    platform::Error error;
    auto made = CGPDFDocumentCreateUsingUrl(screen->mPath, std::nullopt, &error);
    ASSERT_TRUE(made) << error.localizedDescription();
    EXPECT_NEAR(made->pageSize(1).width, 595, 1);
    EXPECT_EQ(article->pDFDictionary.value("name", ""), file.stem().string());
    EXPECT_EQ(article->pDFDictionary.value("print", ""), "true");

    // The window shows the PDF's text under the screen's bar. The engine's document viewer
    // paints the page in pieces as it renders it, which on a busy machine takes several seconds.
    const auto shown = pictureOfWindow("pdf-screen.png", [&](const viewtest::Picture& picture) {
        return darkPixelsIn(picture, *screen->pdfWebView, 60) > 400;
    }, 30);
    ASSERT_TRUE(shown);
    auto* pdfPage = dynamic_cast<gui::GtkWebView*>(screen->pdfWebView.get());
    EXPECT_GT(darkPixelsIn(*shown, *screen->pdfWebView, 60), 400)
        << "the PDF's text is not drawn (picture: pdf-screen.png; held look: " << host_->isHoldingPreviousLook()
        << ", page drawn: " << (pdfPage && pdfPage->hasDrawnPage()) << ", mapped: "
        << (pdfPage && gtk_widget_get_mapped(pdfPage->widget())) << ", sliding: " << host_->isSliding(&screen->view())
        << ", page: " << screen->pdfWebView->request().url.absoluteString() << ")";

    // Ctrl+P shows GTK's print dialog for the PDF; printed to a file it gives the same document.
    ASSERT_TRUE(host_->printTopScreen());
    auto controller = article->printInteraction;
    ASSERT_NE(controller, nullptr);
    GtkPrintUnixDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = host_->printPresenter().dialogFor(*controller)) != nullptr; }, 5));
    auto settings = gui::GObjectPtr<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(dialog));
    const std::string out = webtest::outputPath("pdf-screen-printed.pdf");
    std::filesystem::remove(out);
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gchar* uri = g_filename_to_uri(out.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    gtk_print_unix_dialog_set_settings(dialog, settings.get());
    ASSERT_TRUE(spinUntil(
        [&] {
            GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
            return printer && std::string(gtk_printer_get_name(printer)) == "Print to File";
        },
        20))
        << "the file printer is not offered";
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    ASSERT_TRUE(spinUntil([&] { return !platform::PrintInteractionController::printedJobs().empty(); }, 20));
    const auto job = platform::PrintInteractionController::printedJobs().front();
    EXPECT_EQ(job.jobName, file.stem().string());
    EXPECT_EQ(job.duplex, platform::PrintInfoDuplex::LongEdge);
    EXPECT_EQ(job.filePath, screen->mPath);
    ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(out) && std::filesystem::file_size(out) > 0; }, 10));
    auto printed = CGPDFDocumentCreateUsingUrl(out, std::nullopt, &error);
    ASSERT_TRUE(printed) << error.localizedDescription();
    EXPECT_EQ(printed->pageCount(), made->pageCount());

    // Done, at the bar's left, goes back to the article.
    auto* bar = dynamic_cast<platform::Toolbar*>(screen->pdfWebView->superview()->subviews().front().get());
    ASSERT_NE(bar, nullptr);
    const auto slots = bar->slots();
    ASSERT_FALSE(slots.empty());
    click(pointer, *bar, slots.front().frame);
    ASSERT_TRUE(spinUntil([&] { return topScreen() == article; }, 10)) << "Done did not go back";
    EXPECT_FALSE(article->pdfViewController);
}

}  // namespace
