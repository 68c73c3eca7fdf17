// The mail composer: what Keep files in the outbox (and what it refuses to let a page write into
// the headers), Cancel, a failed write, and a delegate that goes away.

#include "UiTest.h"

#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/OutsideOpener.h"

#include <filesystem>
#include <set>

namespace {

using platform::MailComposeResult;
using platform::MailComposer;

// Drives the composer as a user would, through keep, cancel and openInMailProgram, and compares
// what the delegate hears with what lies in the outbox folder. The fixture gives each test a
// temporary home and resets the composer's static state on both sides; shown() presents a composer
// whose subject already carries a hostile line break. Filed messages are read back as raw text, so
// the checks see the exact header lines. The last test needs no composer: it checks the plain text
// made from an HTML body.
struct HeardComposer : platform::MailComposerDelegate {
    std::vector<MailComposeResult> results;
    std::optional<platform::Error> error;
    void mailComposeControllerDidFinish(MailComposer&, MailComposeResult result,
                                        const std::optional<platform::Error>& e) override {
        results.push_back(result);
        error = e;
    }
};

struct MailComposerTest : uitest::UiTest {
    platform::TemporaryHome home;
    // The member home is constructed before this body and destroyed after the destructor's body,
    // so both resets run while the temporary home exists.
    MailComposerTest() { MailComposer::resetForTesting(); }
    // Runs even when an ASSERT ends a test early, so a write failure set by one test cannot reach
    // the next.
    ~MailComposerTest() override {
        MailComposer::resetForTesting();
        platform::setWriteFailureForTesting(nullptr);
    }
    static std::vector<std::string> outbox() {
        std::vector<std::string> files;
        const std::string folder = platform::LocalMailService::outboxDirectory();
        // directory_iterator throws on a folder that does not exist, and cancelled messages may
        // leave none; a missing folder counts as empty.
        if (!platform::isDirectory(folder)) return files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().string());
        return files;
    }
    // The composer does not own heard: it only reports to it, and the caller decides how long it
    // lives.
    std::shared_ptr<MailComposer> shown(HeardComposer& heard) {
        auto composer = MailComposer::create();
        composer->setToRecipients({"desk@example.com"});
        composer->setSubject("Story\r\nBcc: everyone@example.com");
        composer->setMessageBody("<p>Read this</p>", true);
        composer->setMailComposeDelegate(&heard);
        composer->present();
        return composer;
    }
};

TEST_F(MailComposerTest, KeepFilesTheMessageInTheOutboxWithHeadersOnOneLine) {
    ASSERT_TRUE(MailComposer::canSendMail());
    HeardComposer heard;
    auto composer = shown(heard);
    EXPECT_EQ(MailComposer::topComposer(), composer);
    ASSERT_TRUE(composer->keep());

    EXPECT_EQ(heard.results, std::vector<MailComposeResult>{MailComposeResult::Saved});
    EXPECT_FALSE(composer->isVisible());
    EXPECT_EQ(MailComposer::topComposer(), nullptr);
    const auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], composer->filedPath());
    EXPECT_EQ(std::filesystem::path(files[0]).extension(), ".eml");
    // The mask leaves just the permission bits, which must be exactly read and write for the
    // owner: nobody else may read a kept message.
    EXPECT_EQ(std::filesystem::status(files[0]).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A file that cannot be read becomes empty text, which fails the searches that must find
    // something; the search for "\r\nBcc:" would pass on it alone.
    const std::string text = platform::readFile(files[0]).value_or("");
    EXPECT_NE(text.find("To: desk@example.com\r\n"), std::string::npos);
    // The page's line break did not start a header of its own.
    EXPECT_NE(text.find("Subject: Story  Bcc: everyone@example.com\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
    EXPECT_NE(text.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
    // The empty line ends the headers, and a message without attachments carries its body
    // unencoded right after it.
    EXPECT_NE(text.find("\r\n\r\n<p>Read this</p>"), std::string::npos);
    // Answered once: a second press does nothing.
    EXPECT_FALSE(composer->keep());
    EXPECT_EQ(heard.results.size(), 1u);
}

TEST_F(MailComposerTest, CancelDropsTheMessage) {
    HeardComposer heard;
    auto composer = shown(heard);
    ASSERT_TRUE(composer->cancel());
    EXPECT_EQ(heard.results, std::vector<MailComposeResult>{MailComposeResult::Cancelled});
    EXPECT_TRUE(outbox().empty());
}

TEST_F(MailComposerTest, AWriteThatFailsIsReportedNotLost) {
    // Only paths inside the outbox fail; other writes go on as usual.
    platform::setWriteFailureForTesting([](const std::string& path) { return path.find("/outbox/") != std::string::npos; });
    HeardComposer heard;
    auto composer = shown(heard);
    // True means the press was answered, not that the file was written; the outcome comes through
    // the delegate as Failed with an error.
    ASSERT_TRUE(composer->keep());
    EXPECT_EQ(heard.results, std::vector<MailComposeResult>{MailComposeResult::Failed});
    ASSERT_TRUE(heard.error);
    EXPECT_NE(heard.error->localizedDescription().find("cannot be written"), std::string::npos);
    EXPECT_TRUE(composer->filedPath().empty());
}

TEST_F(MailComposerTest, ADelegateThatWentAwayHearsNothing) {
    auto heard = std::make_unique<HeardComposer>();
    auto composer = shown(*heard);
    // Nobody tells the composer that its delegate is destroyed, yet it must then answer null and
    // still let the message be cancelled.
    heard.reset();
    EXPECT_EQ(composer->mailComposeDelegate(), nullptr);
    EXPECT_TRUE(composer->cancel());
}

}  // namespace

namespace {

TEST_F(MailComposerTest, AttachmentsMakeAMultipartMessageWhoseHeadersStayOurs) {
    HeardComposer heard;
    auto composer = MailComposer::create();
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the "be"
    // of "ber" would be read as part of \xBC.
    composer->setSubject("Hafen \xC3\xBC" "ber alles");
    composer->setMessageBody("<p>Body</p>", true);
    // A type and a name that try to end their header early.
    composer->addAttachmentData(std::string("\x89PNG\r\n\x1a\n", 8), "image/png\r\nX-Evil: 1", "a\"b;\r\nc.png");
    composer->setMailComposeDelegate(&heard);
    composer->present();
    ASSERT_TRUE(composer->keep());
    const std::string text = platform::readFile(composer->filedPath()).value_or("");
    // A subject outside ASCII goes out as an encoded word: its 17 UTF-8 bytes become 24 base64
    // characters, the last one padding.
    EXPECT_NE(text.find("Subject: =?UTF-8?B?SGFmZW4gw7xiZXIgYWxsZXM=?=\r\n"), std::string::npos);
    EXPECT_NE(text.find("Content-Type: multipart/mixed; boundary=\"zv-"), std::string::npos);
    EXPECT_NE(text.find("X-Unsent: 1\r\n"), std::string::npos);
    // The text may still stand inside the type's value; what matters is that no line begins with
    // it.
    EXPECT_EQ(text.find("\r\nX-Evil"), std::string::npos);
    // The quote and the semicolon each become an underscore, and the carriage return and line feed
    // each a space, so a"b;\r\nc.png turns into a_b_, two spaces, then c.png.
    EXPECT_NE(text.find("Content-Disposition: attachment; filename=\"a_b_  c.png\"\r\n"), std::string::npos);
    // The body and the picture travel as base64.
    EXPECT_NE(text.find("PHA+Qm9keTwvcD4=\r\n"), std::string::npos);
    EXPECT_NE(text.find("iVBORw0KGgo=\r\n"), std::string::npos);
}

// Only a message a program opened is Sent; one no program takes is Saved with the hand-over's
// error.
TEST_F(MailComposerTest, OpenInMailProgramHandsTheFileOverOrKeepsIt) {
    HeardComposer heard;
    // This opener accepts file addresses only, which makes the first hand-over succeed.
    auto recorder = std::make_shared<platform::RecordingOutsideOpener>(std::set<std::string>{"file"});
    platform::Application::shared().setOutsideOpener(recorder);
    auto composer = shown(heard);
    ASSERT_TRUE(composer->openInMailProgram());
    ASSERT_EQ(recorder->opened().size(), 1u);
    // The message is filed first and its file address is what gets opened, so filedPath is set on
    // this way too.
    EXPECT_EQ(recorder->opened()[0], platform::Url::fileUrlWithPath(composer->filedPath()).absoluteString());
    // Without a program for files the message stays in the outbox, kept.
    platform::Application::shared().setOutsideOpener(
        std::make_shared<platform::RecordingOutsideOpener>(std::set<std::string>{"http"}));
    // The same delegate hears both composers, so its results list Sent from the first and then
    // Saved from the second.
    auto second = shown(heard);
    ASSERT_TRUE(second->openInMailProgram());
    EXPECT_EQ(heard.results, (std::vector<MailComposeResult>{MailComposeResult::Sent, MailComposeResult::Saved}));
    ASSERT_TRUE(heard.error) << "not handed over: the delegate hears why";
    EXPECT_EQ(heard.error->domain, MailComposer::kHandOverErrorDomain);
    EXPECT_EQ(heard.error->code, MailComposer::NoMailProgram);
    // Handing a message over does not remove its file: the sent one and the kept one both remain.
    EXPECT_EQ(outbox().size(), 2u);
    EXPECT_FALSE(second->openInMailProgram());
    platform::Application::shared().setOutsideOpener(nullptr);
}

// What shows no HTML gets the body's text: the share sheet's mail body (line breaks, links,
// character references), and the parts of HTML that are no text.
TEST(MailBodyTextTest, AnHtmlBodyReadsAsItsText) {
    // A link whose text equals its address is written once, while "the story" gets its address in
    // brackets after it. An empty link shows its address, and a javascript link just its text.
    // Unknown references such as &nosuch; stay as written, four breaks shrink to one empty line,
    // and a tag cut off at the end is dropped.
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"<html><body>Town budget<br>Read it: https://a.example/5?x=1&amp;y=2<br>"
         "<a href=https://a.example/5?x=1&amp;y=2>https://a.example/5?x=1&amp;y=2</a><br>"
         "<a href=\"https://a.example/6\">the story</a></body></html>",
         "Town budget\nRead it: https://a.example/5?x=1&y=2\nhttps://a.example/5?x=1&y=2\nthe story (https://a.example/6)"},
        {"<p>One  \n paragraph</p><p>Two &lt;b&gt; &#39;quoted&#39; &#x263A; &nosuch; AT&amp;T & co</p>",
         "One paragraph\n\nTwo <b> 'quoted' \xe2\x98\xba &nosuch; AT&T & co"},
        {"<head><title>x</title><style>p{}</style></head>Text<script>alert('<b>')</script><!-- note --> end",
         "Text end"},
        {"a<br><br><br><br>b", "a\n\nb"},
        {"<A HREF='mailto:desk@a.example'></A> <a href=\"javascript:go()\">Go</a>", "mailto:desk@a.example Go"},
        {"unfinished <b", "unfinished"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(platform::textOfHtml(c.html), c.text);
    }
    platform::MailMessage message;
    message.body = "a <b>plain</b> text";
    EXPECT_EQ(message.bodyText(), "a <b>plain</b> text") << "a text body is shown as it is";
    // The flag alone decides: the same body keeps its tags as text until it is marked as HTML.
    message.bodyIsHTML = true;
    EXPECT_EQ(message.bodyText(), "a plain text");
}

}  // namespace
