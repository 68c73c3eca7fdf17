// The sample article mailed in a real window against the local sample server: its "Email" link
// opens the composer dialog with the subject, the source link and the body the page gives (pictured
// in the build folder), and "Open in Mail Program" hands the kept message to the desktop's opener
// (a recording one here). Needs Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "Screenshot.h"
#include "platform/FileUtil.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/OutsideOpener.h"
#include "reader_window_support.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class ArticleMailWindowTest : public readertest::ReaderWindowTest {
protected:
    void TearDown() override {
        platform::MailComposer::resetForTesting();
        platform::Application::shared().setOutsideOpener(nullptr);
        readertest::ReaderWindowTest::TearDown();
    }
};

TEST_F(ArticleMailWindowTest, TheArticlesEmailLinkComposesTheMailAndOpenInMailProgramReachesTheOpener) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    auto opener = std::make_shared<platform::RecordingOutsideOpener>(std::set<std::string>{"http", "https", "mailto", "file"});
    platform::Application::shared().setOutsideOpener(opener);
    const std::string title = script("document.getElementById('title') ? document.getElementById('title').textContent : ''");
    ASSERT_FALSE(title.empty());

    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#email-link"));
    std::shared_ptr<platform::MailComposer> composer;
    ASSERT_TRUE(spinUntil([&] { return (composer = platform::MailComposer::topComposer()) &&
                                       host_->mailComposerPresenter().dialogFor(*composer); }, 20))
        << "no mail composer";
    const platform::MailMessage& message = composer->message();
    EXPECT_EQ(message.subject, title);
    EXPECT_TRUE(message.bodyIsHTML);
    EXPECT_NE(message.body.find("<a href=\""), std::string::npos) << message.body;
    EXPECT_NE(message.body.find(": from the Harbour Gazette.</p>"), std::string::npos) << message.body;

    GtkWindow* dialog = host_->mailComposerPresenter().dialogFor(*composer);
    const std::string path = webtest::outputPath("article_mail_window.png");
    EXPECT_TRUE(spinUntil(
        [&] { return gui::waitForFrames(GTK_WIDGET(dialog), 2, 2) && !gui::saveScreenshot(GTK_WIDGET(dialog), path); }, 10));

    g_signal_emit_by_name(host_->mailComposerPresenter().openButtonOf(*composer), "clicked");
    EXPECT_EQ(composer->result(), platform::MailComposeResult::Sent);
    EXPECT_EQ(host_->mailComposerPresenter().dialogFor(*composer), nullptr);
    ASSERT_EQ(opener->opened().size(), 1u);
    EXPECT_EQ(opener->opened()[0], platform::Url::fileUrlWithPath(composer->filedPath()).absoluteString());
    const std::string eml = platform::readFile(composer->filedPath()).value_or("");
    EXPECT_NE(eml.find(title), std::string::npos);
}

}  // namespace
