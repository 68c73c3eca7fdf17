// The compose sheet in a window: a dialog over it showing the network, the text as text, the
// links and a thumbnail of each picture; Post keeps the post, closing the dialog cancels.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "GtkWindowHost.h"
#include "Screenshot.h"
#include "view_support.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/Window.h"

namespace {

using platform::ComposeSheet;
using platform::ComposeSheetResult;

// Presents compose sheets over a real window and works their dialogs through the host's presenter.
// One helper builds the sheets, and its completion handler appends to a list in the fixture, so
// the latest result is at the back. What a Post leaves behind is read from the posts file in a
// temporary home, and what goes to the desktop from a recording opener. The sheet's shared state
// is reset before and after a test.
struct ComposeSheetWindowTest : viewtest::WindowTest {
    platform::TemporaryHome home;
    std::vector<ComposeSheetResult> heard;
    void SetUp() override {
        if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        ComposeSheet::resetForTesting();
    }
    void TearDown() override { ComposeSheet::resetForTesting(); }
    // Gives a new sheet on each call, not yet presented. The handler captures the fixture, so a
    // sheet must not report after the fixture is gone.
    std::shared_ptr<ComposeSheet> sheet() {
        auto made = ComposeSheet::composeViewControllerForServiceType(platform::kServiceTypeTwitter);
        // The angle brackets matter to both tests: the dialog has to show them as typed, and the
        // share address has to carry them encoded.
        made->setInitialText("Harbour <b>opens</b> soon");
        made->addURL(platform::Url("https://example.org/5002?utm_medium=TW"));
        // One picture GTK can draw, and one cut short after its header.
        const platform::Image picture = viewtest::solidImage(64, 48, 0x2ba9e0);
        made->addImage(picture);
        // The first 33 bytes still tell the size but cannot be drawn, which is why the dialog
        // shows the words "picture 640 × 480" in place of a thumbnail. The result is dereferenced
        // unchecked, so withData has to accept the cut data.
        made->addImage(*platform::Image::withData(viewtest::solidImage(640, 480, 0x2ba9e0).data().substr(0, 33)));
        made->setCompletionHandler([this](ComposeSheetResult result) { heard.push_back(result); });
        return made;
    }
    static std::string textOf(GtkWidget* view) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        // FALSE leaves out invisible text. The returned string belongs to the caller, hence the
        // copy before g_free.
        char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        std::string copy = text;
        g_free(text);
        return copy;
    }
};

TEST_F(ComposeSheetWindowTest, TheDialogShowsThePostAndPostKeepsIt) {
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 300, 200));
    gui::GtkWindowHost host(window, "compose");
    host.show();

    auto posted = sheet();
    posted->present();
    auto& presenter = host.composeSheetPresenter();
    GtkWindow* dialog = presenter.dialogFor(*posted);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(gtk_window_get_modal(dialog));
    EXPECT_EQ(gtk_window_get_transient_for(dialog), host.gtkWindow());
    EXPECT_STREQ(gtk_window_get_title(dialog), "Post to Twitter");
    ASSERT_NE(presenter.textViewOf(*posted), nullptr);
    EXPECT_EQ(textOf(presenter.textViewOf(*posted)), "Harbour <b>opens</b> soon");
    const auto thumbnails = presenter.thumbnailsOf(*posted);
    // A picture that cannot be drawn still gets its entry, in the order of adding. The size must
    // hold before the indexing below.
    ASSERT_EQ(thumbnails.size(), 2u);
    EXPECT_TRUE(GTK_IS_PICTURE(thumbnails[0]));
    ASSERT_TRUE(GTK_IS_LABEL(thumbnails[1]));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(thumbnails[1])), "picture 640 × 480");

    const std::string path = webtest::outputPath("compose_sheet_window.png");
    // Drawing takes a few frames, so the wait and the screenshot are tried again until both
    // succeed; a true value from saveScreenshot means it failed. This has to come before Post,
    // which closes the dialog.
    ASSERT_TRUE(viewtest::spinUntil(
        [&] { return gui::waitForFrames(GTK_WIDGET(dialog), 2, 2) && !gui::saveScreenshot(GTK_WIDGET(dialog), path); }, 10));

    g_signal_emit_by_name(presenter.postButtonOf(*posted), "clicked");
    EXPECT_EQ(heard, std::vector<ComposeSheetResult>{ComposeSheetResult::Done});
    EXPECT_EQ(presenter.dialogFor(*posted), nullptr);
    // Kept for the end of the test, where the file must still read exactly the same after a
    // cancelled sheet.
    const std::string kept = platform::readFile(ComposeSheet::postsFilePath()).value_or("");
    EXPECT_NE(kept.find("\"service\":\"Twitter\""), std::string::npos);
    EXPECT_NE(kept.find("https://example.org/5002?utm_medium=TW"), std::string::npos);

    // Closing the dialog is Cancel: nothing more is kept.
    auto dropped = sheet();
    dropped->present();
    ASSERT_NE(presenter.dialogFor(*dropped), nullptr);
    gtk_window_close(presenter.dialogFor(*dropped));
    EXPECT_EQ(heard.back(), ComposeSheetResult::Cancelled);
    EXPECT_EQ(presenter.dialogFor(*dropped), nullptr);
    EXPECT_EQ(platform::readFile(ComposeSheet::postsFilePath()).value_or(""), kept);
}

TEST_F(ComposeSheetWindowTest, PostHandsTheNetworksSharePageWithTheTextAndLinkToTheDesktop) {
    auto opener = std::make_shared<platform::RecordingOutsideOpener>();
    platform::Application::shared().setOutsideOpener(opener);
    // The address already has a query, so the text has to be joined to it with "&" and not with a
    // second "?".
    platform::Bundle::main().setInfoValue("ZVTwitterSharePageURL", "https://share.example/intent?via=gazette");
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 300, 200));
    gui::GtkWindowHost host(window, "compose");
    host.show();

    auto posted = sheet();
    posted->present();
    g_signal_emit_by_name(host.composeSheetPresenter().postButtonOf(*posted), "clicked");
    ASSERT_EQ(opener->opened().size(), 1u);
    // One argument for the opener: the text and the link form-encoded, markup and all.
    EXPECT_EQ(opener->opened()[0], "https://share.example/intent?via=gazette&text=Harbour+%3Cb%3Eopens%3C%2Fb%3E+soon"
                                   "&url=https%3A%2F%2Fexample.org%2F5002%3Futm_medium%3DTW");

    // A build without a web page for the network keeps the post and opens nothing.
    platform::Bundle::main().setInfoValue("ZVTwitterSharePageURL", "file:///etc/passwd");
    auto kept = sheet();
    kept->present();
    g_signal_emit_by_name(host.composeSheetPresenter().postButtonOf(*kept), "clicked");
    EXPECT_EQ(heard.back(), ComposeSheetResult::Done);
    // The one entry is still the first sheet's, although this Post also ended in Done.
    EXPECT_EQ(opener->opened().size(), 1u);
    // The bundle and the application are shared by the whole program, so both settings are put
    // back for the tests that follow.
    platform::Bundle::main().setInfoValue("ZVTwitterSharePageURL", nullptr);
    platform::Application::shared().setOutsideOpener(nullptr);
}

}  // namespace
