// The mail composer in a window: a dialog over it that shows an HTML body as its text, Keep files
// the message in the outbox and closing the dialog cancels.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "GtkWindowHost.h"
#include "view_support.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/Window.h"

namespace {

struct Heard : platform::MailComposerDelegate {
    std::vector<platform::MailComposeResult> results;
    void mailComposeControllerDidFinish(platform::MailComposer&, platform::MailComposeResult result,
                                        const std::optional<platform::Error>&) override {
        results.push_back(result);
    }
};

struct MailComposerWindowTest : viewtest::WindowTest {
    platform::TemporaryHome home;
    void SetUp() override {
        if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        platform::MailComposer::resetForTesting();
    }
    void TearDown() override { platform::MailComposer::resetForTesting(); }
    std::shared_ptr<platform::MailComposer> composer(Heard& heard) {
        auto made = platform::MailComposer::create();
        made->setToRecipients({"desk@example.com"});
        made->setSubject("Big story");
        made->setMessageBody("<p>Read <script>x()</script></p>", true);
        made->setMailComposeDelegate(&heard);
        return made;
    }

    // A mail composer, a compose sheet and an alert shown over `host`, each dialog with its name;
    // all three closed as it goes.
    struct Dialog {
        const char* name;
        GtkWindow* window;
    };
    struct ThreeDialogs {
        Heard heard;
        std::shared_ptr<platform::MailComposer> mail;
        std::shared_ptr<platform::ComposeSheet> post;
        std::shared_ptr<platform::AlertView> alert;
        std::vector<Dialog> dialogs;
        ~ThreeDialogs() {
            if (alert) alert->dismissWithClickedButtonIndex(0, false);
            if (post) post->cancel();
            if (mail) mail->cancel();
            platform::ComposeSheet::resetForTesting();
        }
    };
    void showThreeDialogs(gui::GtkWindowHost& host, ThreeDialogs& shown) {
        platform::ComposeSheet::resetForTesting();
        shown.mail = composer(shown.heard);
        shown.mail->present();
        shown.post = platform::ComposeSheet::composeViewControllerForServiceType(platform::kServiceTypeTwitter);
        ASSERT_TRUE(shown.post);
        shown.post->setInitialText("Harbour opens soon");
        shown.post->present();
        shown.alert = platform::AlertView::create("Slow connection", "The server did not answer in time.", nullptr, "OK");
        shown.alert->show();
        shown.dialogs = {{"mail composer", host.mailComposerPresenter().dialogFor(*shown.mail)},
                         {"compose sheet", host.composeSheetPresenter().dialogFor(*shown.post)},
                         {"alert", host.alertPresenter().dialogFor(*shown.alert)}};
    }
};

TEST_F(MailComposerWindowTest, KeepFilesTheMessageAndClosingTheDialogCancels) {
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 300, 200));
    gui::GtkWindowHost host(window, "mail");
    host.show();

    Heard heard;
    auto kept = composer(heard);
    kept->present();
    GtkWindow* dialog = host.mailComposerPresenter().dialogFor(*kept);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(gtk_window_get_modal(dialog));
    // The dialog shows the HTML body as its text; the kept message keeps the HTML.
    std::vector<std::string> shown;
    std::vector<GtkWidget*> widgets{GTK_WIDGET(dialog)};
    for (size_t i = 0; i < widgets.size(); ++i) {
        if (GTK_IS_TEXT_VIEW(widgets[i])) {
            GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widgets[i]));
            GtkTextIter start, end;
            gtk_text_buffer_get_bounds(buffer, &start, &end);
            char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
            shown.emplace_back(text);
            g_free(text);
        }
        for (GtkWidget* child = gtk_widget_get_first_child(widgets[i]); child; child = gtk_widget_get_next_sibling(child))
            widgets.push_back(child);
    }
    EXPECT_EQ(shown, std::vector<std::string>{"Read"});
    EXPECT_EQ(gtk_window_get_transient_for(dialog), host.gtkWindow());
    g_signal_emit_by_name(host.mailComposerPresenter().keepButtonOf(*kept), "clicked");
    EXPECT_EQ(heard.results, std::vector<platform::MailComposeResult>{platform::MailComposeResult::Saved});
    EXPECT_EQ(host.mailComposerPresenter().dialogFor(*kept), nullptr);
    ASSERT_FALSE(kept->filedPath().empty());
    EXPECT_EQ(std::filesystem::path(kept->filedPath()).parent_path(), platform::LocalMailService::outboxDirectory());
    EXPECT_NE(platform::readFile(kept->filedPath()).value_or("").find("<p>Read <script>x()</script></p>"),
              std::string::npos);

    auto dropped = composer(heard);
    dropped->present();
    ASSERT_NE(host.mailComposerPresenter().dialogFor(*dropped), nullptr);
    gtk_window_close(host.mailComposerPresenter().dialogFor(*dropped));
    EXPECT_EQ(heard.results.back(), platform::MailComposeResult::Cancelled);
    EXPECT_EQ(host.mailComposerPresenter().dialogFor(*dropped), nullptr);
    EXPECT_TRUE(dropped->filedPath().empty());
}

// Over a phone's window (375 points wide) the window's dialogs fit in it: a dialog wider than the
// window it belongs to shows its edges off the window, and the mail's buttons with them.
TEST_F(MailComposerWindowTest, TheDialogsOverAPhonesWindowAreNoWiderThanIt) {
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 375, 667));
    gui::GtkWindowHost host(window, "phone");
    host.show();
    ASSERT_TRUE(viewtest::spinUntil([&] { return gtk_widget_get_width(GTK_WIDGET(host.gtkWindow())) > 0; }));
    const int windowWidth = gtk_widget_get_width(GTK_WIDGET(host.gtkWindow()));
    ASSERT_LE(windowWidth, 400);

    ThreeDialogs shown;
    showThreeDialogs(host, shown);
    if (HasFatalFailure()) return;
    for (const auto& d : shown.dialogs) {
        SCOPED_TRACE(d.name);
        ASSERT_NE(d.window, nullptr);
        ASSERT_TRUE(viewtest::spinUntil([&] { return gtk_widget_get_width(GTK_WIDGET(d.window)) > 0; }));
        EXPECT_LE(gtk_widget_get_width(GTK_WIDGET(d.window)), windowWidth);
    }
}

// The window's dialogs draw their own title bar, as the window does: a title bar the desktop
// draws comes on screen at once, around an empty frame, until the dialog's first picture is
// drawn (a few frames); drawn by the dialog, all of it comes in one frame.
TEST_F(MailComposerWindowTest, TheWindowsDialogsDrawTheirOwnTitleBar) {
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 768, 1024));
    gui::GtkWindowHost host(window, "tablet");
    host.show();
    ThreeDialogs shown;
    showThreeDialogs(host, shown);
    if (HasFatalFailure()) return;
    for (const auto& d : shown.dialogs) {
        SCOPED_TRACE(d.name);
        ASSERT_NE(d.window, nullptr);
        GtkWidget* titleBar = gtk_window_get_titlebar(d.window);
        EXPECT_TRUE(titleBar && GTK_IS_HEADER_BAR(titleBar)) << "the desktop draws the dialog's title bar";
        EXPECT_TRUE(gtk_window_get_title(d.window) && *gtk_window_get_title(d.window)) << "no title to show in it";
    }
}

}  // namespace
