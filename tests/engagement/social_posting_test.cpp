// Posting through the article page: the posting screen's 140-character counter, the scripts the
// page receives (typed text as a JSON string), the tweet's answers (success, the Twitter OAuth
// page on the configured host only, anything else told and its text kept), the Twitter page
// closing on its callback, and the Facebook feed with its sign-in detour.

#include "social_fixture.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVLocalizedString.h"
#include "engagement/TwitterController.h"
#include "engagement/ZVFacebookFeedController.h"
#include "engagement/ZVPostingViewController.h"
#include "platform/Log.h"
#include "platform/ui/Window.h"
#include "templates/ZVBridgeAnswer.h"

namespace {

using socialtest::alertSays;
using socialtest::PostingScreen;
using PagePosting = socialtest::SocialTest<PostingScreen>;

// Records what the posting screen hands over.
class RecordingDelegate : public ZVPostingDelegate {
public:
    // Calls are kept in order as name and text, so a test can compare the whole sequence and
    // notice an extra or a swapped call.
    void setTwitterText(const std::string& text) override { calls.push_back("setTwitterText:" + text); }
    void postComment(const std::string& text) override { calls.push_back("postComment:" + text); }
    void postFeed(const std::string& text) override { calls.push_back("postFeed:" + text); }
    void controllerDidTweetSucessfully(platform::ViewController*) override { calls.push_back("didTweet"); }
    void modelWillCancel() override { calls.push_back("cancel"); }
    std::vector<std::string> calls;
};

// The label exists once the view has loaded, so call this after view() or after presenting the
// screen.
std::string counter(const ZVPostingViewController& posting) { return posting.charCountLabel->text(); }

// The length after an edit is before - length + the replacement's characters. Up to 140 the edit
// is made and the counter shows the difference; beyond that it is refused whole and text and
// counter stay. Pasting 10 into 135 would give 145, so the counter remains at 5, while replacing 5
// of 140 by 1 gives 136 and shows 4.
TEST(PostingCounter, EditsAgainstTheLimitOf140) {
    struct Case {
        const char* name;
        size_t before;                 // characters of text before the edit
        size_t location, length;       // the edit's range
        std::string replacement;
        bool made;
        std::string shownAfter;        // the counter once the edit is made or refused
    };
    // The last case tells characters from bytes: C3 A9 is one character in UTF-8, so 139 + 1 fits
    // exactly, where a count of bytes would reach 141 and refuse it.
    const std::vector<Case> cases{
        {"typing the 141st character is refused", 140, 140, 0, "x", false, "Remaining:0"},
        {"pasting 10 characters into 135 is refused whole", 135, 135, 0, "0123456789", false, "Remaining:5"},
        {"pasting 5 into 135 fills it", 135, 135, 0, "01234", true, "Remaining:0"},
        {"deleting a selection of 5 from 140", 140, 10, 5, "", true, "Remaining:5"},
        {"deleting one character from 140", 140, 139, 1, "", true, "Remaining:1"},
        {"replacing a selection of 5 by 1", 140, 0, 5, "y", true, "Remaining:4"},
        {"two-byte characters count once", 139, 139, 0, "\xC3\xA9", true, "Remaining:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVPostingViewController posting("", std::string(c.before, 'a'), {});
        // Loads the view, which creates the text view and the counter label used below.
        posting.view();
        posting.postTextView->beginEditing();
        EXPECT_EQ(posting.postTextView->replaceCharactersInRange(c.location, c.length, c.replacement), c.made);
        EXPECT_EQ(counter(posting), c.shownAfter);
    }
}

// A plain TEST without the fixture, so it resets and releases the process state itself and
// presents the screen from a bare controller in its own window.
TEST(PostingCounter, TheInterfaceFileGivesTheViewsAndTheButtonsPostThenClose) {
    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    zvtest::resetProcessState(loop, home);
    auto delegate = std::make_shared<RecordingDelegate>();
    auto host = std::make_shared<platform::ViewController>();
    auto window = std::make_shared<platform::Window>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    auto posting = std::make_shared<ZVPostingViewController>(kPostingScreenInterfaceFile, "Hello", delegate);
    // Presenting loads the view from the interface file and connects the label and the text view
    // checked next.
    host->presentViewController(posting, false);
    ASSERT_TRUE(posting->charCountLabel) << "the interface file's counter";
    EXPECT_EQ(posting->postTextView->cornerRadius(), 10);
    EXPECT_EQ(counter(*posting), "Remaining:135");
    // Moving the selection changes no text, so the counter has to stay at 140 - 5 for "Hello".
    posting->postTextView->setSelectedRange(0, 0);
    EXPECT_EQ(counter(*posting), "Remaining:135");

    posting->clearTextView();
    EXPECT_EQ(counter(*posting), "Remaining:140");
    posting->postTextView->beginEditing();
    posting->postTextView->insertText("It's \"quoted\"");
    posting->postComment();
    // setTwitterText comes before postComment, so the delegate already holds the text when posting
    // leads to a sign-in and the text has to be sent again.
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"setTwitterText:It's \"quoted\"", "postComment:It's \"quoted\""}));
    // The dismissal finishes on the main loop, not inside postComment().
    loop->drain();
    EXPECT_EQ(host->presentedViewController(), nullptr);
    // Lets go of the window before the process state it was shown under is released.
    window.reset();
    zvtest::releaseProcessState();
}

TEST(PostingScripts, TypedTextReachesThePageAsAJsonString) {
    // The text tries to end a single-quoted argument, to close a script element and to break the
    // line. As a JSON string it remains one argument: the quotes are double, so the apostrophes
    // are harmless, "</" is written "<\/" and the line break becomes \n.
    const std::string hostile = "x', '1'); stealCookies('</script>\n";
    EXPECT_EQ(ZVBridgeAnswer::postToTwitterScript(hostile, "dev'1"),
              R"(postToTwitter("x', '1'); stealCookies('<\/script>\n", "dev'1"))");
    EXPECT_EQ(ZVBridgeAnswer::postToFacebookScript("a\"b", "d"), R"(postToFacebook("a\"b", "d"))");
    EXPECT_EQ(ZVBridgeAnswer::isUserLoggedInScript("d\\1"), R"(isUserLoggedIn("d\\1"))");
    // The number is passed as a quoted string like the text, so a reader of the arguments has to
    // expect a string and not a number.
    EXPECT_EQ(ZVBridgeAnswer::shoutScript(40374, "it's"), R"(_shout("40374", "it's"))");
}

TEST_F(PagePosting, TweetAnswersDecideWhatFollowsAndATweetNotTakenIsToldAndKept) {
    // The addresses in the table are measured against this host; it is put back at the end because
    // the bundle is shared with the other tests.
    platform::Bundle::main().setInfoValue("ZVTwitterOAuthHost", "auth.example.test");
    ZVBuildSetting::reloadAll();
    struct Case {
        const char* name;
        std::string answer;
        std::string titleKey, messageKey;  // the alert's words ("" when none is shown)
        std::string signInOpened;          // "" when no sign-in page opens
        bool kept;                         // the next posting screen offers the typed text
    };
    // Just the address whose host is the configured one opens. The other two contain the same
    // marker, one in a query and one behind a javascript: scheme, so searching the answer for the
    // marker would let them through. Whatever is neither a success nor an address is told as not
    // taken.
    const std::vector<Case> cases{
        {"success", R"({"status":"success"})", "TwitterTitle", "TwitterMsg", "", false},
        {"the OAuth page, trimmed", "\n  https://auth.example.test/oauth/authorize?oauth_token=t \n", "", "",
         "https://auth.example.test/oauth/authorize?oauth_token=t", true},
        {"the marker on another host", "https://evil.test/?u=auth.example.test/oauth", "LaunchSignInRefusedTitle",
         "LaunchSignInRefusedMsg", "", true},
        {"the marker in a script address", "javascript:alert(1)//auth.example.test/oauth", "LaunchSignInRefusedTitle",
         "LaunchSignInRefusedMsg", "", true},
        {"an error page", "<html>500 Internal Server Error</html>", "PostNotTakenTitle", "PostNotTakenMsg", "", true},
        {"no answer", "", "PostNotTakenTitle", "PostNotTakenMsg", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->clearScriptAnswers();
        // Unlike a shout, a tweet starts from a text the page suggests. It differs from "hello",
        // which lets the end of the loop tell a kept text from a fresh one.
        page->setScriptAnswer(ZVBridgeAnswer::twitterTextScript().text(), "From the page");
        page->setScriptAnswerForPattern("^postToTwitter\\(", c.answer);
        screen->postComment("hello");
        // The posting script is the last one the page received, so nothing else was asked of it
        // after the text was handed over.
        EXPECT_EQ(page->scriptHistory().back(), ZVBridgeAnswer::postToTwitterScript("hello", UIDevice::deviceUniqueIdentifier()).text());
        EXPECT_TRUE(alertSays(alert(), c.titleKey, c.messageKey));
        closeAlerts();
        // 1.9 s and then 0.2 s lie on both sides of the 2 s delay: the sign-in page is absent at
        // 1.9 and, where expected, present at 2.1.
        wait(1.9);
        EXPECT_EQ(presented(), nullptr) << "not before 2 s";
        wait(0.2);
        auto* twitter = dynamic_cast<TwitterController*>(presented());
        // With no Twitter page the comparison is between two empty strings, so the same line
        // checks both outcomes.
        EXPECT_EQ(twitter ? twitter->webView->request().url.absoluteString() : "", c.signInOpened);
        if (twitter) {
            twitter->cancel();
            loop->drain();
        }
        // The next tweet starts from the text typed when the page did not take it.
        screen->showPostingUI();
        auto* posting = dynamic_cast<ZVPostingViewController*>(presented());
        ASSERT_NE(posting, nullptr);
        EXPECT_EQ(posting->postTextView->text(), c.kept ? "hello" : "From the page");
        posting->cancel();
        loop->drain();
    }
    platform::Bundle::main().setInfoValue("ZVTwitterOAuthHost", "127.0.0.1:8089");
    ZVBuildSetting::reloadAll();
}

TEST_F(PagePosting, TheTwitterPageClosesOnlyOnAFullCallbackAndTheTextIsPostedAgain) {
    int posts = 0;
    // Counts the posts and checks their text; other scripts get no answer. The count lets the test
    // tell when the repost happens as well as that it happens.
    page->setScriptHandler([&](const std::string& script) -> std::optional<std::string> {
        if (script.rfind("postToTwitter(", 0) != 0) return std::nullopt;
        EXPECT_EQ(script, ZVBridgeAnswer::postToTwitterScript("typed", UIDevice::deviceUniqueIdentifier()).text());
        ++posts;
        // The bare word is accepted as a success just like the JSON status used elsewhere.
        return std::string("success");
    });
    // The text must be handed over before the sign-in: the repost after the callback takes it from
    // the screen, since no editor is open by then.
    screen->setTwitterText("typed");
    screen->showTwitterController(platform::UrlRequest(platform::Url("http://127.0.0.1:8089/oauth/authorize")));
    auto* twitter = dynamic_cast<TwitterController*>(presented());
    ASSERT_NE(twitter, nullptr);
    auto& twitterPage = static_cast<platform::HeadlessWebView&>(*twitter->webView);
    loop->drain();
    EXPECT_EQ(twitter->title(), ZVLocalizedString("Twitter"));
    ASSERT_TRUE(twitter->navigationItem().rightBarButtonItem());

    // Denied: a token without the verifier leaves the page open.
    EXPECT_TRUE(twitterPage.simulatePageLoad("http://127.0.0.1:8089/oauth/callback?oauth_token=t",
                                             platform::NavigationType::Other));
    loop->drain();
    EXPECT_EQ(presented(), twitter);
    EXPECT_EQ(posts, 0);
    // A bridge command from the network's page is refused.
    EXPECT_FALSE(twitterPage.simulatePageLoad("http://appsurl/fb"));

    EXPECT_TRUE(twitterPage.simulatePageLoad("http://127.0.0.1:8089/oauth/callback?oauth_token=t&oauth_verifier=v",
                                             platform::NavigationType::Other));
    EXPECT_EQ(posts, 0) << "only once the callback page has loaded";
    // Finishing the load sets off the rest: the page is dismissed, the text is posted once and the
    // success alert is shown.
    loop->drain();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(presented(), nullptr);
    auto shown = alert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), ZVLocalizedString("TwitterTitle"));
}

TEST_F(PagePosting, CancellingTheTwitterPageTellsTheOpenerAndPostsNothing) {
    auto delegate = std::make_shared<RecordingDelegate>();
    // The recording delegate takes the screen's place as the opener, so a repost would show up as
    // a further call. The page is made, then presented, then loaded.
    auto twitterPage = makeTwitterPage(platform::UrlRequest(platform::Url("http://127.0.0.1:8089/oauth/authorize")), delegate);
    screen->presentPostingScreen(twitterPage, true);
    loadTwitterPage(*twitterPage);
    loop->drain();
    // The right bar button is the cancel button; the opener hears of it through modelWillCancel().
    twitterPage->navigationItem().rightBarButtonItem()->press();
    loop->drain();
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"cancel"});
    EXPECT_EQ(presented(), nullptr);
}

TEST_F(PagePosting, TweetCommandOpensThePostingScreenWithThePageTextOrTheOfflineAlert) {
    // The page's text comes percent-encoded. Decoded it is "Read this: it's good", 20 characters,
    // which leaves 120 on the counter.
    page->setScriptAnswer(ZVBridgeAnswer::twitterTextScript().text(), "Read%20this%3A%20it's%20good");
    EXPECT_FALSE(page->simulatePageLoad("http://appsurl/tw"));
    auto* posting = dynamic_cast<ZVPostingViewController*>(presented());
    ASSERT_NE(posting, nullptr);
    EXPECT_EQ(posting->postTextView->text(), "Read this: it's good");
    EXPECT_EQ(counter(*posting), "Remaining:120");
    posting->cancel();
    loop->drain();

    platform::Reachability::setForcedStatus(platform::NotReachable);
    EXPECT_FALSE(page->simulatePageLoad("http://appsurl/tw"));
    loop->drain();
    auto shown = alert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->tag(), 2);
    // The connection has to be back before the button is pressed, because the retry looks at the
    // reachability again and would otherwise end in the same alert.
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    shown->pressButtonAtIndex(1);
    loop->drain();
    EXPECT_NE(dynamic_cast<ZVPostingViewController*>(presented()), nullptr) << "TryAgain posts again";
}

TEST_F(PagePosting, FacebookPostWaitsForTheSignInAndOpensItsEditorOnceAfterIt) {
    std::string signedIn = "login";
    // `signedIn` is captured by reference, so the test signs the user in and out by assigning to
    // it, without a new handler. "login" stands for not signed in.
    page->setScriptHandler([&](const std::string& script) -> std::optional<std::string> {
        if (script.rfind("isUserLoggedIn(", 0) == 0) return signedIn;
        if (script == ZVBridgeAnswer::facebookTextScript().text()) return std::string("Look");
        if (script.rfind("postToFacebook(", 0) == 0) return std::string("{\"status\":\"success\"}");
        return std::nullopt;
    });
    EXPECT_FALSE(page->simulatePageLoad("http://appsurl/fb"));
    auto prompt = alert();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->message(), ZVLocalizedString("FacebookLoginMessage"));
    // The flag keeps the post pending while the sign-in is under way; closing the prompt does not
    // clear it.
    EXPECT_TRUE(screen->mPostToFBAlert);
    closeAlerts();

    // The sign-in page ends: the editor opens 2 s later, once.
    signedIn = "ok";
    screen->refreshPage();
    // The second refresh comes within the 2 s delay and must not bring a second editor.
    screen->refreshPage();
    wait(2.1);
    auto* feed = dynamic_cast<ZVFacebookFeedController*>(presented());
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->postTextView->text(), "Look");
    EXPECT_FALSE(screen->mPostToFBAlert);
    feed->postTextView->setText("My feed");
    feed->postFeed();
    loop->drain();
    // One dismissal leaves nothing behind, which shows that the two refreshes opened a single
    // editor.
    EXPECT_EQ(presented(), nullptr);
    auto done = alert();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title(), ZVLocalizedString("FaceBookTitle"));
    closeAlerts();
    EXPECT_EQ(page->scriptHistory().back(), ZVBridgeAnswer::postToFacebookScript("My feed", UIDevice::deviceUniqueIdentifier()).text());

    // A cancelled sign-in drops the pending post.
    signedIn = "login";
    EXPECT_FALSE(page->simulatePageLoad("http://appsurl/fb"));
    closeAlerts();
    // Cancelling clears the pending post, so the refresh finds nothing to resume; 3 s is longer
    // than the delay an editor would need.
    screen->modelWillCancel();
    screen->refreshPage();
    wait(3);
    EXPECT_EQ(presented(), nullptr);

    // A post the page does not take is told, and the next editor holds what was typed.
    std::string answer;
    // The new handler returns `answer` by its current value. It is empty for the first post, which
    // the screen takes as a refusal, and is set to "success" further down.
    page->setScriptHandler([&](const std::string& script) -> std::optional<std::string> {
        if (script.rfind("isUserLoggedIn(", 0) == 0) return std::string("ok");
        if (script == ZVBridgeAnswer::facebookTextScript().text()) return std::string("Look");
        if (script.rfind("postToFacebook(", 0) == 0) return answer;
        return std::nullopt;
    });
    screen->postFeed("Gulls everywhere");
    EXPECT_TRUE(alertSays(alert(), "PostNotTakenTitle", "PostNotTakenMsg"));
    closeAlerts();
    screen->showFeedEditingUI();
    // The earlier pointer belongs to a dismissed editor, so it is fetched anew each time one
    // opens.
    feed = dynamic_cast<ZVFacebookFeedController*>(presented());
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->postTextView->text(), "Gulls everywhere");
    answer = "success";
    // Posts the kept text as the editor offers it, without typing; the success then drops it, and
    // the following editor falls back to the page's suggestion.
    feed->postFeed();
    loop->drain();
    EXPECT_TRUE(alertSays(alert(), "FaceBookTitle", "FaceBookMsgSuccess"));
    closeAlerts();
    screen->showFeedEditingUI();
    feed = dynamic_cast<ZVFacebookFeedController*>(presented());
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->postTextView->text(), "Look") << "once posted, the page's text again";
    feed->cancel();
    loop->drain();
}

}  // namespace
