// Mail and compose sheets of a template screen against the sample server: the article e-mail and
// its retry after the no-connection alert, the share-data e-mail with its short link and picture,
// the compose sheets with their tweet limits and the network's share page, the support mail that
// "send_mail" offers, and what each composer's result leaves (the flag, one "Email" share).

#include "templates/share/share_fixture.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVCache.h"
#include "core/ZVLocalizedString.h"
#include "platform/FileUtil.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/MailComposer.h"

namespace {

using platform::Json;
using namespace platform;

// The tests find the veil only by this view tag, so it must equal the tag the screen code puts on
// the veil. With another number the checks that the veil is up would fail, and the checks that it
// is gone would pass without proving anything.
constexpr int kLoadingVeilTag = 19911;

// A mail service without an outbox: nothing can be kept.
class NoOutbox : public MailService {
public:
    // Both ways of asking are refused: this one says no mail can be sent, and file() below gives
    // no path and fills in the error. Code that skips the first question therefore still cannot
    // keep a message.
    bool canSendMail() override { return false; }
    std::optional<std::string> file(const MailMessage&, std::optional<Error>& error) override {
        error = Error("test", 1);
        return std::nullopt;
    }
};

class MailShareTest : public ShareServerTest {
protected:
    // The order matters: work still queued is settled while the test's mail service and the
    // fixture are in place, then the shared service is taken away so that NoOutbox is not left to
    // the next test, and the fixture goes last.
    void TearDown() override {
        settle();
        MailService::setShared(nullptr);
        ShareServerTest::TearDown();
    }
    bool veilShown() const { return nav->view().viewWithTag(kLoadingVeilTag) != nullptr; }
    // The address lies on the sample server of the fixture, so fetching the picture needs no
    // outside network.
    std::string picture() const { return server->rootURL() + "/6.0/apps/40374/images/a5002.jpg"; }
    static std::string escaped(const std::string& text) {
        return addingPercentEncoding(text, CharacterSet::alphanumerics());
    }
    // The article page's answers to the mail functions.
    void answerMailFunctions(const std::string& subject, const std::string& link, const std::string& body) {
        // The answers are given as the page gives them, which may be percent-encoded. They must be
        // set before the e-mail link is sent, because composing the mail asks the page for them.
        screen->listPage->setScriptAnswer(JSEmailSubject, subject);
        screen->listPage->setScriptAnswer(JSArticleLink, link);
        screen->listPage->setScriptAnswer(JSEmailBody, body);
    }
    static bool sendMailFlag() { return UserDefaults::standardUserDefaults().boolForKey("send_mail"); }

};

// Two limits work together for type 1. The text is held to 117 characters, and the text, link and
// picture address together may reach 160: with 30 and 60 taken, a text of 70 stays whole, while
// one of 100 is cut to 69, one below the room. When link and picture alone exceed 160, as 150 and
// 20 do, only the 117 rule is left. Type 0 is not cut.
TEST(MailTexts, TweetLimitsCutTheTextBeforeThePictureAndTheLink) {
    struct Case {
        const char* name;
        int64_t type;
        std::string text;
        size_t link;
        size_t image;  // 0: no picture
        std::string expected;
    };
    const std::string x130(130, 'x');
    // The letter takes two bytes in UTF-8, so the string is built by appending, and the expected
    // cut after 117 characters is at byte 234. A cut counted in bytes would keep only 58 whole
    // letters and half of the next.
    const std::string accents = [] {
        std::string text;
        for (int i = 0; i < 130; ++i) text += "é";
        return text;
    }();
    const std::vector<Case> cases = {
        {"the 117 rule comes first", 1, x130, 30, 0, std::string(117, 'x')},
        {"room beside picture and link", 1, std::string(100, 'x'), 30, 60, std::string(69, 'x')},
        {"a text that fits the room stays", 1, std::string(70, 'x'), 30, 60, std::string(70, 'x')},
        {"no room left: only the 117 rule", 1, x130, 150, 20, std::string(117, 'x')},
        {"characters, not bytes", 1, accents, 0, 0, accents.substr(0, 117 * 2)},
        {"Facebook keeps its text", 0, x130, 150, 60, x130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A length of 0 has to become an absent picture, not an empty address, since the function
        // takes the picture as an optional.
        const std::optional<std::string> image = c.image ? std::optional<std::string>(std::string(c.image, 'i')) : std::nullopt;
        EXPECT_EQ(ZVViewController::composeSheetText(c.type, c.text, std::string(c.link, 'l'), image), c.expected);
    }
}

// The body is the message, a line break and the link; a message alone keeps its line break, a link
// alone gets none. The shortenURL=true marker decides about the placeholder: without it
// "[[sharelink]]" stays as written, with it every placeholder and the appended link become the
// short link, or the long link without its marker when no short one came.
TEST(MailTexts, TheShareMailBodyPlacesTheLinkAndFillsTheSharelinkOnlyForAShortOne) {
    struct Case {
        const char* name;
        std::optional<std::string> message, link, shortLink;
        std::string expected;
    };
    // The marker comes second in the query here, so the fallback case also shows that "?id=5"
    // survives when "&shortenURL=true" is taken out.
    const std::string marked = "https://example.org/5002?id=5&shortenURL=true";
    const std::vector<Case> cases = {
        {"a long link keeps the placeholder", "Read [[sharelink]]", "https://example.org/5002", std::nullopt,
         "Read [[sharelink]]\nhttps://example.org/5002"},
        {"a short link fills every placeholder", "[[sharelink]] and [[sharelink]]", marked, "http://s.example/a",
         "http://s.example/a and http://s.example/a\nhttp://s.example/a"},
        {"no short link came: the unmarked long one", "See [[sharelink]]", marked, std::nullopt,
         "See https://example.org/5002?id=5\nhttps://example.org/5002?id=5"},
        {"a link alone", std::nullopt, "https://example.org/5002", std::nullopt, "https://example.org/5002"},
        {"a message alone", "Hello", std::nullopt, std::nullopt, "Hello\n"},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZVViewController::shareMailBody(c.message, c.link, c.shortLink), c.expected);
    }
}

TEST_F(MailShareTest, TheArticleMailTakesThePagesAnswersAndReachesTheMailProgramAsOneEmailShare) {
    // In the subject %0D%0A decodes to a line break, so its second line reads like a Bcc header.
    // The composer is expected to hold that text unchanged; the written message is checked for it
    // further down.
    answerMailFunctions("Town%20budget%0D%0ABcc%3A%20all%40example.org", "https://example.org/5002",
                        "%3Cp%3EThe%20vote%3C%2Fp%3E");
    screen->mailRecipient = "editor@example.org";
    EXPECT_FALSE(send("http://appsurl/email"));
    auto composer = MailComposer::topComposer();
    ASSERT_TRUE(composer);
    const MailMessage& message = composer->message();
    EXPECT_EQ(message.subject, "Town budget\r\nBcc: all@example.org");
    // The link comes first, then an empty line, then the page's decoded HTML.
    EXPECT_EQ(message.body, "https://example.org/5002\n\n<p>The vote</p>");
    EXPECT_TRUE(message.bodyIsHTML);
    EXPECT_EQ(message.toRecipients, std::vector<std::string>{"editor@example.org"});
    // The recipient is used up when the mail is composed, before anything is sent, so it cannot
    // pass to the next mail even if this one is cancelled.
    EXPECT_TRUE(screen->mailRecipient.empty());

    ASSERT_TRUE(composer->openInMailProgram());
    // Sent means that a program opened the filed message, which is handed over as a file URL; it
    // says nothing about delivery.
    EXPECT_EQ(composer->result(), MailComposeResult::Sent);
    ASSERT_EQ(opener->opened().size(), 1u);
    EXPECT_EQ(opener->opened()[0], Url::fileUrlWithPath(composer->filedPath()).absoluteString());
    // The page's line break never makes a header of its own.
    const std::string eml = readFile(composer->filedPath()).value_or("");
    // A header has to start a line, so the search includes the line break. The letters "Bcc:" may
    // still stand inside the subject's own text.
    EXPECT_EQ(eml.find("\nBcc:"), std::string::npos);
    EXPECT_NE(eml.find("Town budget"), std::string::npos);
    // The number after the slash tells the channel: 1 for e-mail here, 2 for Twitter and 3 for
    // Facebook in the compose sheet test.
    EXPECT_EQ(shareRecords(), std::vector<std::string>{"(null)/1"});
    EXPECT_FALSE(screen->mailComposer);

    // The next mail has no recipient left over.
    EXPECT_FALSE(send("http://appsurl/email"));
    ASSERT_TRUE(MailComposer::topComposer());
    EXPECT_TRUE(MailComposer::topComposer()->message().toRecipients.empty());
}

// Table test: a mail handed to no mail program (none takes it, or the one it was handed to
// fails) is told in the failure words, stays in the outbox, and is no "Email" share; only one a
// program opened is sent and counted.
TEST_F(MailShareTest, TableTestAMailNoProgramOpenedIsToldAndNotCounted) {
    // The message travels as a file URL, so an opener that takes only http, https and mailto
    // leaves it without a program. Both failures end as Saved, because the message was already
    // written to the outbox.
    const struct {
        const char* what;
        std::shared_ptr<OutsideOpener> opener;
        MailComposeResult result;
        const char* told;  // nullptr: nothing told
    } cases[] = {
        {"no program takes it", std::make_shared<RecordingOutsideOpener>(std::set<std::string>{"http", "https", "mailto"}),
         MailComposeResult::Saved, "The mail: no mail program of the desktop takes it."},
        {"the program fails", std::make_shared<FailingProgram>(), MailComposeResult::Saved,
         "The mail: the program it was handed to did not open it."},
        {"a program opens it", opener, MailComposeResult::Sent, nullptr},
    };
    // Share records add up over the cases, so the expected count runs 0, 0, 1 and is not reset for
    // each case.
    size_t shares = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Alerts left by the case before are closed first; otherwise topAlert() could show an
        // older failure, and the last case, which expects no alert, would fail.
        for (const auto& alert : AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        Application::shared().setOutsideOpener(c.opener);
        answerMailFunctions("Subject", "https://example.org/5002", "Body");
        EXPECT_FALSE(send("http://appsurl/email"));
        auto composer = MailComposer::topComposer();
        ASSERT_TRUE(composer);
        // The call gives true even when no program opens the mail. The outcome is read from
        // result() after settle(), when a failure reported later has arrived.
        ASSERT_TRUE(composer->openInMailProgram());
        settle();
        EXPECT_EQ(composer->result(), c.result);
        EXPECT_TRUE(fileExists(composer->filedPath())) << "the message stays in the outbox";
        if (c.told) {
            ASSERT_TRUE(AlertView::topAlert());
            EXPECT_EQ(AlertView::topAlert()->title(), ZVLocalizedString("MailNotHandedOverTitle"));
            EXPECT_NE(AlertView::topAlert()->message().find(c.told), std::string::npos) << AlertView::topAlert()->message();
        } else {
            EXPECT_FALSE(AlertView::topAlert());
            ++shares;
        }
        EXPECT_EQ(shareRecords().size(), shares) << "only a mail a program opened is a share";
    }
    // The application object is shared, so the fixture's recording opener is put back in place of
    // the last case's.
    Application::shared().setOutsideOpener(opener);
}

TEST_F(MailShareTest, OfflineTheArticleMailAsksToTryAgainAndWithoutAnOutboxItTellsSo) {
    answerMailFunctions("Subject", "https://example.org/5002", "Body");
    setOffline();
    EXPECT_FALSE(send("http://appsurl/email"));
    // The alert is looked for only after the queued work has run.
    loop->drain();
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), 3);
    // The order of the buttons is part of the check, because the press below picks "Try Again" by
    // its index 1.
    EXPECT_EQ(buttonsOf(*alert), (std::vector<std::string>{ZVLocalizedString("cancel"), ZVLocalizedString("TryAgain")}));
    EXPECT_FALSE(MailComposer::topComposer());

    // Online again, "Try Again" composes the mail.
    Reachability::setForcedStatus(ReachableViaWiFiNetwork);
    // Both the forced network status and the application's own flag are set back before the press,
    // so the retry finds the device online by either.
    app().setIsReachable(true);
    ASSERT_TRUE(alert->pressButtonAtIndex(1));
    ASSERT_TRUE(MailComposer::topComposer());
    EXPECT_EQ(MailComposer::topComposer()->message().subject, "Subject");
    // This composer must be gone before the next part, which expects none to be visible; left
    // open, it would look like a mail composed without an outbox.
    MailComposer::topComposer()->cancel();

    // No outbox: the mail-account alert, nothing composed.
    MailService::setShared(std::make_shared<NoOutbox>());
    EXPECT_FALSE(send("http://appsurl/email"));
    ASSERT_TRUE(AlertView::topAlert());
    EXPECT_EQ(AlertView::topAlert()->title(), ZVLocalizedString("MailAccountErrorMagTitile"));
    EXPECT_EQ(AlertView::topAlert()->message(), ZVLocalizedString("MailAccountErrorMagDesc"));
    EXPECT_FALSE(MailComposer::topComposer());
}

TEST_F(MailShareTest, TheShareDataMailShortensItsLinkAttachesThePictureBehindTheVeil) {
    screen->mailRecipient = "friend@example.org";
    // The values meant for e-mail, emShareMesg and emShareLink, win over the general ones:
    // shareMesg is given as "unused" and must not reach the body. The link carries the marker, so
    // it is to be shortened.
    EXPECT_FALSE(send("http://appsurl/nativesharepopup?target=email&shareSubj=Town%20budget"
                      "&emShareMesg=Read%20it%3A%20%5B%5Bsharelink%5D%5D&shareMesg=unused"
                      "&emShareLink=" + escaped("https://example.org/5002?shortenURL=true") +
                      "&shareImage=" + escaped(picture())));
    // The short link and the picture are fetched by a worker; the veil covers the screens meanwhile.
    EXPECT_TRUE(veilShown());
    EXPECT_FALSE(MailComposer::topComposer());
    loop->runUntil([] { return MailComposer::topComposer() != nullptr; }, 10);
    auto composer = MailComposer::topComposer();
    ASSERT_TRUE(composer);
    EXPECT_FALSE(veilShown());
    const auto shortened = server->shortenedLinks();
    // The link appears twice in the body, at the placeholder and at the end, yet the server is
    // asked for a short one only once.
    ASSERT_EQ(shortened.size(), 1u);
    const MailMessage& message = composer->message();
    EXPECT_EQ(message.subject, "Town budget");
    EXPECT_EQ(message.toRecipients, std::vector<std::string>{"friend@example.org"});
    EXPECT_TRUE(message.bodyIsHTML);
    EXPECT_EQ(message.body.find("[[sharelink]]"), std::string::npos);
    EXPECT_EQ(message.body.find("shortenURL"), std::string::npos);
    // The short address is made by the server, so the body is checked by its start and by the
    // absence of the placeholder and the marker. Here rfind with position 0 tests for a prefix.
    EXPECT_EQ(message.body.rfind("Read it: ", 0), 0u);
    ASSERT_EQ(message.attachments.size(), 1u);
    EXPECT_EQ(message.attachments[0].mimeType, "image/jpeg");
    EXPECT_EQ(message.attachments[0].fileName, "image.jpg");
    EXPECT_TRUE(screen->mailRecipient.empty());

    // Kept in the outbox only: no share yet.
    ASSERT_TRUE(composer->keep());
    EXPECT_TRUE(shareRecords().empty());

    // Without a picture or a marker it shows at once, the long link appended.
    EXPECT_FALSE(send("http://appsurl/nativesharepopup?target=email&shareMesg=Hi%20%5B%5Bsharelink%5D%5D"
                      "&shareLink=https%3A%2F%2Fexample.org%2F5002"));
    // With nothing to shorten or fetch, the composer is there as soon as send() returns, without
    // running the loop. The placeholder stays in the text because this link has no marker.
    EXPECT_FALSE(veilShown());
    ASSERT_TRUE(MailComposer::topComposer());
    EXPECT_EQ(MailComposer::topComposer()->message().body, "Hi [[sharelink]]\nhttps://example.org/5002");
}

TEST_F(MailShareTest, ComposeSheetsPostTheShareDataAndHandTheNetworksPageToTheDesktop) {
    struct Case {
        std::string target;
        std::string service;
        std::string channelRecord;
        std::string page;  // the share page the desktop gets, without its pairs
    };
    const std::vector<Case> cases = {
        {"tw", kServiceTypeTwitter, "(null)/2", "https://twitter.com/intent/tweet?text="},
        {"fb", kServiceTypeFacebook, "(null)/3", "https://www.facebook.com/sharer/sharer.php?u="},
    };
    size_t records = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // At 150 letters the text is past the tweet limit, so Twitter loses " & more" while
        // Facebook keeps it; the page check at the end relies on this difference.
        const std::string text(150, 'w');
        EXPECT_FALSE(send("http://appsurl/nativesharepopup?target=" + c.target + "&shareMesg=" + text + "%20%26%20more" +
                          "&" + c.target + "ShareLink=" + escaped("https://example.org/5002") + "&" + c.target +
                          "ShareImage=" + escaped(picture())));
        EXPECT_TRUE(veilShown());
        loop->runUntil([] { return ComposeSheet::topSheet() != nullptr; }, 10);
        auto sheet = ComposeSheet::topSheet();
        ASSERT_TRUE(sheet);
        EXPECT_FALSE(veilShown());
        EXPECT_EQ(sheet->serviceType(), c.service);
        ASSERT_EQ(sheet->images().size(), 1u);
        ASSERT_EQ(sheet->urls().size(), 1u);
        const std::string link = sheet->urls()[0].absoluteString();
        // The share adds its own pairs to the link, and the GUID's value is not known beforehand,
        // so only the start is compared.
        EXPECT_EQ(link.rfind("https://example.org/5002?utm_medium=&ZelvoShareGUID=", 0), 0u);
        // The expected text is worked out from the link the sheet really holds, because the length
        // of the added pairs counts against the room for a tweet.
        EXPECT_EQ(sheet->initialText(), ZVViewController::composeSheetText(c.target == "fb" ? 0 : 1,
                                                                           text + " & more", link, picture()));

        // Cancelled: nothing kept, nothing told, nothing opened.
        if (c.target == "tw") {
            ASSERT_TRUE(sheet->cancel());
            EXPECT_TRUE(shareRecords().empty());
            EXPECT_FALSE(AlertView::topAlert());
            EXPECT_TRUE(opener->opened().empty());
            EXPECT_FALSE(screen->composeSheet);
            // A cancelled sheet is finished, so the same share is sent again to get a new one to
            // post.
            EXPECT_FALSE(send("http://appsurl/nativesharepopup?target=tw&shareMesg=" + text + "%20%26%20more" +
                              "&twShareLink=" + escaped("https://example.org/5002") + "&twShareImage=" +
                              escaped(picture())));
            loop->runUntil([] { return ComposeSheet::topSheet() != nullptr; }, 10);
            sheet = ComposeSheet::topSheet();
            ASSERT_TRUE(sheet);
        }
        // Posted: one share of the network, the thanks, and the network's page with text and link.
        ASSERT_TRUE(sheet->post());
        EXPECT_EQ(sheet->result(), ComposeSheetResult::Done);
        const auto all = shareRecords();
        // The count rises by one for each posted sheet; the cancelled Twitter sheet must not have
        // added to it.
        ASSERT_EQ(all.size(), ++records);
        EXPECT_EQ(all.back(), c.channelRecord);
        auto alert = AlertView::topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), ZVLocalizedString("ShoutsMsg"));
        alert->pressButtonAtIndex(0);
        ASSERT_EQ(opener->opened().size(), records);
        const std::string page = opener->opened().back();
        EXPECT_EQ(page.rfind(c.page, 0), 0u) << page;
        // The first 20 characters, "https%3A%2F%2Fexampl", are enough to show that the link is in
        // the page's address and is percent-encoded.
        EXPECT_NE(page.find(escaped(link).substr(0, 20)), std::string::npos) << page;
        // The text as the sheet had it, form-encoded (Twitter's was cut before " & more").
        EXPECT_NE(page.find(c.target == "fb" ? "www+%26+more" : "text=www"), std::string::npos) << page;
        EXPECT_FALSE(screen->composeSheet);
    }
}

TEST_F(MailShareTest, TheSupportMailIsOfferedOnceWhileSendMailIsSetAndItsResultsClearIt) {
    const std::string logs = ZVCache::sharedCache().getDownloadDataStoredPath() + "/logs.txt";
    // The log must exist before a screen appears, since the offered mail attaches it; its exact
    // content is compared below.
    ASSERT_TRUE(writeFileAtomically(logs, "#### Application Information ####\n"));
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, "send_mail");

    // A splash screen offers nothing; a template screen that appears does, once however often.
    auto splash = std::make_shared<TestScreen>("ZLSplashViewController", "", ZVScreenKind::Splash);
    splash->viewDidAppear(false);
    EXPECT_FALSE(MailComposer::topComposer());
    screen->viewDidAppear(false);
    root->viewDidAppear(false);
    // Two screens appearing and a return to the foreground each give an occasion to offer the
    // mail; the one already open must keep the others from adding a second.
    app().launchAppFromForeground();
    ASSERT_EQ(MailComposer::visibleComposers().size(), 1u);
    auto support = MailComposer::topComposer();
    const MailMessage& message = support->message();
    EXPECT_EQ(message.subject, "\"" + Bundle::main().displayName() + "\" App logs from device: " +
                                   UIDevice::deviceUniqueIdentifier());
    EXPECT_EQ(message.body, "Log file Attached!");
    EXPECT_FALSE(message.bodyIsHTML);
    ASSERT_EQ(message.attachments.size(), 1u);
    EXPECT_EQ(message.attachments[0].fileName, "logs.txt");
    EXPECT_EQ(message.attachments[0].mimeType, "text/plain");
    EXPECT_EQ(message.attachments[0].data, "#### Application Information ####\n");

    // Kept only: still pending. Handed to the mail program: no share, and no longer offered.
    ASSERT_TRUE(support->keep());
    // Keeping the mail leaves the flag set, so the next appearance offers it again; handing it to
    // a program clears the flag.
    EXPECT_TRUE(sendMailFlag());
    screen->viewDidAppear(false);
    support = MailComposer::topComposer();
    ASSERT_TRUE(support);
    ASSERT_TRUE(support->openInMailProgram());
    EXPECT_FALSE(sendMailFlag());
    EXPECT_TRUE(shareRecords().empty());
    screen->viewDidAppear(false);
    EXPECT_FALSE(MailComposer::topComposer());

    // Cancelling any composer, an article mail included, clears the flag too.
    defaults.setBool(true, "send_mail");
    answerMailFunctions("S", "https://example.org/5002", "B");
    screen->viewDidAppear(false);
    EXPECT_FALSE(send("http://appsurl/email"));
    // The article mail now lies on top of the support mail, so topComposer() gives the article's
    // first and the support mail once that one is finished.
    ASSERT_EQ(MailComposer::visibleComposers().size(), 2u);
    // The article mail sent while the support mail is pending is still the article's share.
    ASSERT_TRUE(MailComposer::topComposer()->openInMailProgram());
    // Each result must be matched to its own composer: the article mail counts as a share and
    // leaves the flag alone, although the support mail is open beneath it.
    EXPECT_TRUE(sendMailFlag());
    EXPECT_EQ(shareRecords(), std::vector<std::string>{"(null)/1"});
    // The composer left is the support mail. Cancelling it clears the flag, unlike keeping it, so
    // the last appearance offers nothing.
    ASSERT_TRUE(MailComposer::topComposer()->cancel());
    EXPECT_FALSE(sendMailFlag());
    screen->viewDidAppear(false);
    EXPECT_FALSE(MailComposer::topComposer());
}

}  // namespace
