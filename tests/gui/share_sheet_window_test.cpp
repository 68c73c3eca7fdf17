// The share sheet in a window: a dialog with a button per target over the window; Copy puts the
// link on the display's clipboard; Mail opens the composer, whose "Open in Mail Program" hands the
// kept message to the desktop's opener.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "GtkWindowHost.h"
#include "Screenshot.h"
#include "view_support.h"
#include "engagement/ZVShareActivities.h"
#include "platform/DispatchQueue.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ShareSheet.h"
#include "platform/ui/Window.h"

// A named namespace keeps the using-directive to this file when sources share a unit; Window is
// named outright since Xlib, which other window tests include, has a global Window too.
namespace share_sheet_window_test {

using namespace platform;
using platform::Window;

// A provider with a fixed answer per kind.
class FixedProvider : public ActivityItemProvider {
public:
    // The placeholder goes to the base class and the answer stays here, so a test can give the two
    // different values and tell from the result which one the sheet used.
    FixedProvider(ActivityItem placeholder, ActivityItem answer)
        : ActivityItemProvider(std::move(placeholder)), answer_(std::move(answer)) {}
    ActivityItem item() override { return answer_; }

private:
    ActivityItem answer_;
};

// The share sheet, the mail composer and the application's opener are shared by the whole process,
// so SetUp puts them in a known state and TearDown undoes it. Each test builds its own window and
// host and gets its sheet from sheet().
struct ShareSheetWindowTest : viewtest::WindowTest {
    TemporaryHome home;
    // Shared with the application, so a test can still read what was opened after the handover.
    // The Mail test expects a file URL here, which is why "file" is among the schemes.
    std::shared_ptr<RecordingOutsideOpener> opener =
        std::make_shared<RecordingOutsideOpener>(std::set<std::string>{"http", "https", "mailto", "file"});

    void SetUp() override {
        // FAIL returns from SetUp at once, and GoogleTest then skips the test body but still runs
        // TearDown.
        if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        ShareSheet::resetForTesting();
        MailComposer::resetForTesting();
        Application::shared().setOutsideOpener(opener);
    }
    void TearDown() override {
        // Nothing of a share may still run when the next test begins.
        DispatchQueue::awaitGlobalWork(5);
        // Turns the main loop briefly once background work has been awaited, so that what it
        // queued there runs before the resets below.
        viewtest::spinFor(0.05);
        ShareSheet::resetForTesting();
        MailComposer::resetForTesting();
        // The application outlives the fixture, so this test's recorder is taken out before
        // another test starts.
        Application::shared().setOutsideOpener(nullptr);
    }
    // Builds a sheet without presenting it. The handler keeps the raw pointer, so the vector must
    // live until the share has ended.
    std::shared_ptr<ShareSheet> sheet(std::vector<std::string>* finished) {
        // The link's placeholder and answer differ on purpose: the clipboard test passes only if
        // the answer from item() was copied.
        std::vector<std::shared_ptr<ActivityItemProvider>> items = {
            std::make_shared<FixedProvider>(std::string(), std::string("The harbour wall gets the largest share")),
            std::make_shared<FixedProvider>(Url("http://localhost/"), Url("http://news.example/5002?utm_medium=x"))};
        auto made = ShareSheet::create(std::move(items), {std::make_shared<PrintActivity>()});
        made->setSubject("Town budget passes");
        // Records one line per call. A finished copy gives its type followed by " completed"; a
        // cancelled sheet has an empty type, which leaves " not completed" with its leading space.
        made->setCompletionHandler([finished](const std::string& type, bool completed) {
            finished->push_back(type + (completed ? " completed" : " not completed"));
        });
        return made;
    }
};

TEST_F(ShareSheetWindowTest, TheDialogShowsTheTargetsAndCopyReachesTheClipboard) {
    auto window = std::make_shared<Window>(Rect(0, 0, 400, 300));
    gui::GtkWindowHost host(window, "share");
    host.show();

    std::vector<std::string> finished;
    auto shown = sheet(&finished);
    shown->present();
    // The presenter finds the dialog by its sheet and gives null when there is none, which the
    // test uses further down to see that it has closed.
    GtkWindow* dialog = host.shareSheetPresenter().dialogFor(*shown);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(gtk_window_get_modal(dialog));
    EXPECT_EQ(gtk_window_get_transient_for(dialog), host.gtkWindow());
    for (const std::string* type : {&kActivityTypeMail, &kActivityTypeCopyToPasteboard, &kActivityTypeOpenInBrowser})
        EXPECT_NE(host.shareSheetPresenter().buttonFor(*shown, *type), nullptr) << *type;
    EXPECT_NE(host.shareSheetPresenter().buttonFor(*shown, "com.zelvo.Print"), nullptr);

    const std::string path = webtest::outputPath("share_sheet_window.png");
    // saveScreenshot returns an error, so the negation means success. Both steps are tried again
    // until two frames were drawn and the file was written.
    ASSERT_TRUE(viewtest::spinUntil(
        [&] { return gui::waitForFrames(GTK_WIDGET(dialog), 2, 2) && !gui::saveScreenshot(GTK_WIDGET(dialog), path); }, 10));
    auto picture = viewtest::Picture::load(path);
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->width, 100);
    EXPECT_GT(picture->height, 150);

    // The dialog must be gone as soon as the signal returns, while the completion may come on a
    // later turn of the main loop and is waited for.
    g_signal_emit_by_name(host.shareSheetPresenter().buttonFor(*shown, kActivityTypeCopyToPasteboard), "clicked");
    EXPECT_EQ(host.shareSheetPresenter().dialogFor(*shown), nullptr);
    ASSERT_TRUE(viewtest::spinUntil([&] { return !finished.empty(); }, 10));
    EXPECT_EQ(finished, std::vector<std::string>{kActivityTypeCopyToPasteboard + " completed"});

    // Read back from the display's clipboard, as another program would.
    GdkClipboard* clipboard = gdk_display_get_clipboard(gtk_widget_get_display(GTK_WIDGET(host.gtkWindow())));
    // Outlives the asynchronous read by staying in the test's scope while the loop turns; `done`
    // is set last, after the text is in place.
    struct Read {
        bool done = false;
        std::string text;
    } read;
    // GTK takes a plain function pointer here, so the lambda captures nothing and reaches `read`
    // through the user data.
    gdk_clipboard_read_text_async(
        clipboard, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* r = static_cast<Read*>(data);
            // The returned string belongs to the caller. On failure it is null: the text stays
            // empty, and g_free accepts null.
            char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
            if (text) r->text = text;
            g_free(text);
            r->done = true;
        },
        &read);
    ASSERT_TRUE(viewtest::spinUntil([&] { return read.done; }, 5));
    // The link with its query intact, and neither the text item nor the placeholder address.
    EXPECT_EQ(read.text, "http://news.example/5002?utm_medium=x");
}

TEST_F(ShareSheetWindowTest, MailOpensTheComposerWhoseMessageGoesToTheMailProgram) {
    auto window = std::make_shared<Window>(Rect(0, 0, 400, 300));
    gui::GtkWindowHost host(window, "share-mail");
    host.show();

    std::vector<std::string> finished;
    auto shown = sheet(&finished);
    shown->present();
    ASSERT_NE(host.shareSheetPresenter().buttonFor(*shown, kActivityTypeMail), nullptr);
    g_signal_emit_by_name(host.shareSheetPresenter().buttonFor(*shown, kActivityTypeMail), "clicked");
    ASSERT_TRUE(viewtest::spinUntil([] { return MailComposer::topComposer() != nullptr; }, 10));
    // Held in a local because the composer's filed path is read after its dialog has closed.
    auto composer = MailComposer::topComposer();
    EXPECT_EQ(composer->message().subject, "Town budget passes");
    GtkWidget* open = host.mailComposerPresenter().openButtonOf(*composer);
    ASSERT_NE(open, nullptr);
    g_signal_emit_by_name(open, "clicked");
    // No loop turn lies between the click and these checks: closing the dialog, handing over the
    // message and reporting completion all happen within the click.
    EXPECT_EQ(host.mailComposerPresenter().dialogFor(*composer), nullptr);
    ASSERT_EQ(opener->opened().size(), 1u);
    EXPECT_EQ(opener->opened()[0], Url::fileUrlWithPath(composer->filedPath()).absoluteString());
    EXPECT_EQ(finished, std::vector<std::string>{kActivityTypeMail + " completed"});

    // Cancel closes a sheet without a share.
    auto cancelled = sheet(&finished);
    cancelled->present();
    g_signal_emit_by_name(host.shareSheetPresenter().cancelButtonOf(*cancelled), "clicked");
    EXPECT_EQ(host.shareSheetPresenter().dialogFor(*cancelled), nullptr);
    // The vector already holds the Mail result, so only its last entry belongs to the cancelled
    // sheet.
    EXPECT_EQ(finished.back(), " not completed");
}

}  // namespace share_sheet_window_test
