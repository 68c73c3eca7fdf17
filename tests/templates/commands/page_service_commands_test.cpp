// The router's page services: the scripts they run and in which page, alerts and prompts, the
// defaults they keep, what reaches the desktop, store links and the mail composer.

#include "commands_fixture.h"

#include "appshell/ZVMainWindow.h"
#include "core/ZVLocalizedString.h"
#include "networking/ZVDataSource.h"
#include "platform/FileUtil.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/ShareSheet.h"

#include <filesystem>

namespace {

using platform::AlertView;

// Gives the scripts run in a page since its history was last cleared, in order. The tests compare
// the whole list, so an extra or repeated script fails them as much as a missing one.
const std::vector<std::string>& scripts(const platform::HeadlessWebView& page) { return page.scriptHistory(); }

// The command's last path part names the function to call in the list page, and its callback names
// the one asked in the calling page. The answer of oTmpl.getState() becomes the argument of
// oTmpl.menuOpen(). An answer that parses as JSON goes in as it is, and one that does not is put
// in quotes.
TEST_F(CommandsTest, TriggerHandsTheCallingPagesResultToTheListPage) {
    const struct {
        const char* result;
        const char* listScript;
    } cases[] = {
        {R"({"open":true})", R"(oTmpl.menuOpen({"open":true}))"},
        // Not JSON: it goes on as a text, never as code.
        {"x);alert(1", R"(oTmpl.menuOpen("x);alert(1"))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // The answer has to be in place before the command is sent, because the router runs
        // getState() while it handles the command. Both histories are cleared since the cases
        // share the two pages.
        screen->page->setScriptAnswer("oTmpl.getState()", c.result);
        screen->listPage->clearHistory();
        screen->page->clearHistory();
        EXPECT_FALSE(send("http://appsurl/trigger/menuOpen?callback=getState"));
        EXPECT_EQ(scripts(*screen->page), std::vector<std::string>{"oTmpl.getState()"});
        EXPECT_EQ(scripts(*screen->listPage), std::vector<std::string>{c.listScript});
    }
}

// A trigger with a callback builds a direct call from the name in the path, so the name must be a
// plain one. Without a callback the name travels as the quoted argument of _trigger(), where other
// characters are allowed once they are escaped.
TEST_F(CommandsTest, TriggerRunsOnlyPlainNamesAndQuotesTheEventText) {
    // Put into a call unchanged, this name would run alert(1) and turn the rest of the line into a
    // comment. The list page therefore gets no script.
    EXPECT_FALSE(send("http://appsurl/trigger/alert(1)//?callback=getState"));
    EXPECT_TRUE(scripts(*screen->listPage).empty());

    screen->listPage->clearHistory();
    EXPECT_FALSE(send("http://appsurl/trigger/menuOpen"));
    EXPECT_FALSE(send("http://appsurl/trigger/it's"));
    EXPECT_FALSE(send("http://appsurl/trigger/"));
    // The apostrophe in "it's" is escaped so that it cannot end the quoted text, and an empty name
    // still produces a call with an empty argument. The exact list also proves that the three
    // commands run in the order they were sent.
    EXPECT_EQ(scripts(*screen->listPage),
              (std::vector<std::string>{"_trigger('menuOpen')", "_trigger('it\\'s')", "_trigger('')"}));
}

// The three commands share one answer. It goes to the list page, not to the calling page, and
// _callback receives it as JSON text in single quotes, not as an object.
TEST_F(CommandsTest, ToggleCommandsAnswerThatNoToolbarShows) {
    for (const char* command : {"toggle_bottom_toolbar", "toggle_top_toolbar", "toggle_toolbar"}) {
        SCOPED_TRACE(command);
        screen->listPage->clearHistory();
        EXPECT_FALSE(send(std::string("http://appsurl/") + command));
        EXPECT_EQ(scripts(*screen->listPage), std::vector<std::string>{R"(_callback('{"toolbar_display":false}'))"});
    }
}

// The message is percent-decoded before it is shown: %20 becomes a space and %3Cb%3E becomes <b>.
// The markup stays in the message as ordinary characters.
TEST_F(CommandsTest, AlertShowsTheUnescapedMessage) {
    EXPECT_FALSE(send("http://appsurl/alert?msg=Saved%20%3Cb%3Eok%3C%2Fb%3E"));
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "Saved <b>ok</b>");
    EXPECT_EQ(buttonsOf(*alert), std::vector<std::string>{ZVLocalizedString("OK")});
}

// A query without titles gives the pair Cancel and Ok, while titles in the query take their place.
// The first case presses index 1, Ok, and the page gets true. The last presses index 0, No, and it
// gets false.
TEST_F(CommandsTest, PromptButtonsAndTheAnswerOfEach) {
    const struct {
        const char* query;
        std::vector<std::string> buttons;
        long pressed;
        const char* answer;
    } cases[] = {
        {"", {"Cancel", "Ok"}, 1, "oTmpl['answer'](true)"},
        {"&actionButtonTitle=Go", {"Go"}, 0, "oTmpl['answer'](false)"},
        {"&cancelButtonTitle=No&actionButtonTitle=Yes", {"No", "Yes"}, 0, "oTmpl['answer'](false)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        screen->page->clearHistory();
        EXPECT_FALSE(send(std::string("http://appsurl/prompt?msg=Sure%3F&cb=answer") + c.query));
        auto alert = AlertView::topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->tag(), 2342);
        EXPECT_EQ(alert->message(), "Sure?");
        std::vector<std::string> expected;
        // The alert shows localized titles, so the expected ones take the same way through the
        // words table. The test then holds in whatever language it runs.
        for (const auto& title : c.buttons) expected.push_back(ZVLocalizedString(title));
        EXPECT_EQ(buttonsOf(*alert), expected);
        alert->pressButtonAtIndex(c.pressed);
        EXPECT_EQ(scripts(*screen->page), std::vector<std::string>{c.answer});
        // The screen's note of the waiting callback is emptied once the answer is given, so no
        // name is left over for a later prompt.
        EXPECT_TRUE(screen->promptTriggeredCallBack.empty());
    }
}

// The screen has one field for the callback name, and the second prompt overwrites it while the
// first alert is still open. Each alert must therefore hold on to its own name, or both taps would
// answer "second".
TEST_F(CommandsTest, EachPromptAnswersItsOwnCallbackWhenASecondCameBeforeTheTap) {
    EXPECT_FALSE(send("http://appsurl/prompt?msg=First&cb=first"));
    auto first = AlertView::topAlert();
    EXPECT_FALSE(send("http://appsurl/prompt?msg=Second&cb=second"));
    auto second = AlertView::topAlert();
    ASSERT_TRUE(first && second && first != second);
    EXPECT_EQ(screen->promptTriggeredCallBack, "second");

    // The earlier alert is pressed after the field has already changed to "second". Different
    // buttons are used so that an exchange of the two answers would show as well.
    first->pressButtonAtIndex(1);
    second->pressButtonAtIndex(0);
    EXPECT_EQ(scripts(*screen->page), (std::vector<std::string>{"oTmpl['first'](true)", "oTmpl['second'](false)"}));
    // A hostile callback name gets no answer at all.
    screen->page->clearHistory();
    // Decoded, the name is a'](alert(1))//, which would close the bracketed text in oTmpl['...']
    // and add a call of its own. The prompt still opens and can be pressed, but its answer runs no
    // script.
    EXPECT_FALSE(send("http://appsurl/prompt?msg=x&cb=a%27%5D(alert(1))%2F%2F"));
    AlertView::topAlert()->pressButtonAtIndex(1);
    EXPECT_TRUE(scripts(*screen->page).empty());
}

// The first command gives no more than an article id and so shows the defaults. The second gives a
// target, a link and event values, and shows where each of them is stored. Each sheet is cancelled
// after its check so that it does not stay open behind the next step.
TEST_F(CommandsTest, ShareDictionaryDefaultsAndTheShareTarget) {
    platform::LogCapture log;
    EXPECT_FALSE(send("http://appsurl/nativesharepopup?articleId=12"));
    const platform::Json share = screen->shareDict();
    EXPECT_EQ(screen->articleitemId, "12");
    const platform::Json expected = {
        {"x", "740"},          {"y", "30"},         {"xLand", "1020"},         {"yLand", "30"},
        {"arrowDirection", "top"}, {"enableLinkedIn", "false"}, {"enablePdf", "false"},
        {"enablePinterest", "false"}, {"pinterestShareImage", ""}, {"pinterestTitle", ""}};
    // A missing key reads as a null value, which differs from each expected text, so the loop
    // finds absent defaults as well as wrong ones.
    for (const auto& [key, value] : expected.items()) EXPECT_EQ(share.value(key, platform::Json()), value) << key;
    // The one entry beyond the defaults is CustomParamEvents. The article id is not among them: it
    // is kept in the screen's articleitemId.
    EXPECT_EQ(share.size(), expected.size() + 1);
    ASSERT_TRUE(share.contains("CustomParamEvents"));
    // Without event values from the page, the share GUID is the single entry here, and it has to
    // be filled in.
    EXPECT_EQ(share["CustomParamEvents"].size(), 1u);
    EXPECT_FALSE(share["CustomParamEvents"].value("ZelvoShareGUID", "").empty());
    // Target 0 opens the share sheet.
    ASSERT_TRUE(platform::ShareSheet::topSheet());
    platform::ShareSheet::topSheet()->cancel();

    // The value of x contains the text "target=email". The query must be split into pairs first
    // and the key compared afterwards: a plain search for "target=" could pick up this value in
    // place of fb.
    EXPECT_FALSE(send("http://appsurl/nativesharepopup?target=fb&x=target=email&shareLink=http%3A%2F%2Fa.example%2Fs"
                      "&ZelvoEventName=Big%20story&event=shared"));
    const platform::Json second = screen->shareDict();
    EXPECT_EQ(second["shareLink"], "http://a.example/s");
    EXPECT_EQ(second["event"], "shared");
    // ZelvoEventName is filed under CustomParamEvents, whereas shareLink and event stay at the top
    // level of the dictionary.
    EXPECT_EQ(second["CustomParamEvents"]["ZelvoEventName"], "Big story");
    // The share link is also handed to the application object, which keeps it apart from the
    // screen's dictionary.
    EXPECT_EQ(app().airDropShareUrl(), "http://a.example/s");
    // Target 1 opens the Facebook compose sheet.
    ASSERT_TRUE(platform::ComposeSheet::topSheet());
    EXPECT_EQ(platform::ComposeSheet::topSheet()->serviceType(), platform::kServiceTypeFacebook);
    platform::ComposeSheet::topSheet()->cancel();
}

// The connection check has to come before the share values are stored: an offline command leaves
// the dictionary as it was, so no half-prepared share waits for a later one.
TEST_F(CommandsTest, ShareOfflineShowsTheConnectionAlertOnly) {
    setOffline();
    EXPECT_FALSE(send("http://appsurl/nativesharepopup?shareMesg=hi"));
    // The loop is drained before the check so that an alert still queued on it is found too.
    loop->drain();
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), 0);
    // A dictionary that was not set may read as null or as empty, and both mean that nothing was
    // stored.
    EXPECT_TRUE(screen->shareDict().is_null() || screen->shareDict().empty());
}

// The three commands build on one another: the first stores values, the second must leave them
// alone, and the third removes them. Their order therefore matters.
TEST_F(CommandsTest, AppLaunchKeepsOnlyANumericNetworkIdAndWebServers) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    platform::LogCapture log;
    // Each address is judged by itself. The https one is stored decoded, while the javascript one
    // leaves its key unset without spoiling the rest of the command.
    EXPECT_FALSE(send("http://appsurl/appLaunch?netId=4242&base_url=https%3A%2F%2Fcms.example%2F6.0%2F"
                      "&base_resources_url=javascript%3Aalert(1)"));
    EXPECT_EQ(defaults.stringForKey("appLaunch_netId"), "4242");
    EXPECT_EQ(defaults.stringForKey("appLaunch_base_url"), "https://cms.example/6.0/");
    EXPECT_FALSE(defaults.objectForKey("appLaunch_base_resources_url"));
    EXPECT_FALSE(defaults.objectForKey("appLaunch_base_pns_url"));
    // An app neither of the build nor of the account's list is refused before anything changes.
    EXPECT_TRUE(log.contains("app switch refused"));
    // The refusal is logged without the server address that the page supplied.
    EXPECT_FALSE(log.contains("cms.example/6.0"));

    // A network id that could name another folder is refused whole: nothing changes.
    log.clear();
    // The id decodes to "../1". The base_url beside it would be acceptable alone, but it is not
    // stored either, which is why the values of the first command are still there.
    EXPECT_FALSE(send("http://appsurl/appLaunch?netId=..%2F1&base_url=https%3A%2F%2Fother.example%2F"));
    EXPECT_EQ(defaults.stringForKey("appLaunch_netId"), "4242");
    EXPECT_EQ(defaults.stringForKey("appLaunch_base_url"), "https://cms.example/6.0/");
    // The log was cleared just before, so this speaks for the second command alone: it did not get
    // as far as the app switch.
    EXPECT_FALSE(log.contains("switchApp"));

    // Missing parameters remove their keys.
    EXPECT_FALSE(send("http://appsurl/appLaunch?x=1"));
    EXPECT_FALSE(defaults.objectForKey("appLaunch_netId"));
    EXPECT_FALSE(defaults.objectForKey("appLaunch_base_url"));
}

// A recording opener takes the place of the real one, so the addresses are noted and no browser
// starts during the test.
TEST_F(CommandsTest, OpenInSafariReachesTheDesktopOnlyForWebAndMail) {
    auto& application = platform::Application::shared();
    application.setOutsideOpener(std::make_shared<platform::RecordingOutsideOpener>());
    EXPECT_FALSE(send("http://news.example/story?id=1&open=safari"));
    // An appsurl address that carries open=safari goes to the desktop as well, so two addresses
    // are recorded.
    EXPECT_FALSE(send("http://appsurl/x?u=1&open=safari"));
    ASSERT_EQ(application.openedURLs().size(), 2u);
    // The open=safari pair is an instruction to the router and is cut off, while the page's own
    // query, id=1, stays.
    EXPECT_EQ(application.openedURLs()[0], "http://news.example/story?id=1");
    showOwnPage();
    // A file of the desktop is not handed on: the reader says so.
    EXPECT_FALSE(send("file:///etc/passwd?a=1&open=safari"));
    loop->drain();
    // The count is still 2 after the file address, so the refusal happens before the opener is
    // reached.
    EXPECT_EQ(application.openedURLs().size(), 2u);
    ASSERT_TRUE(platform::AlertView::topAlert());
    EXPECT_EQ(platform::AlertView::topAlert()->title(), "Not opened");
    // The application object is shared by the whole process, so the recorder is taken out again
    // before other tests run.
    application.setOutsideOpener(nullptr);
}

// Text after the #iOS# marker is written to the log with the screen class and the template name in
// front. A line without the marker is ignored, and the log is cleared between the steps so that an
// earlier line cannot satisfy a later check.
TEST_F(CommandsTest, PageLogLinesNeedTheMarker) {
    platform::LogCapture log;
    // The encoded line break, %0A, comes out as a space, so one message from a page stays one line
    // in the log.
    EXPECT_FALSE(send("ios-log:console:%23iOS%23hello%20from%0Athe%20page"));
    EXPECT_TRUE(log.contains("[UIWebView:CommandScreen] [TemplateName: ] hello from the page"));
    log.clear();
    EXPECT_FALSE(send("ios-log:no marker here"));
    EXPECT_FALSE(log.contains("[UIWebView:"));
    // The marker as pages write it, unescaped: read as an engine reads it, not dropped.
    log.clear();
    EXPECT_FALSE(send("ios-log:console:#iOS#raw text"));
    EXPECT_TRUE(log.contains("[UIWebView:CommandScreen] [TemplateName: ] raw text"));
}

TEST_F(CommandsTest, ACommandThatCannotBeReadIsAnsweredWithItsFailure) {
    // Not even a lenient reading makes a URL of these: the page still hears that the command
    // failed, through the callback its query names.
    const std::string failed = R"({"success":false,"reason":"UnreadableCommand"})";
    // The word "port" where a number belongs makes these addresses unreadable. The callback is
    // still found: letter case, a final dot on the host and a user part do not matter, and
    // callback wins over cb in either order. No answer goes out without a callback, for a name
    // that is not plain, for a callback placed after the "#", or for a host that merely contains
    // appsurl.
    const struct {
        const char* url;
        std::vector<std::string> answers;
    } cases[] = {
        {"http://appsurl:port/addhash/k?value=a\\b&callback=done#x#y", {"oTmpl.done(" + failed + ")"}},
        {"HTTP://AppsUrl.:9x/refresh?type=1&cb=page.done", {"oTmpl.page.done(" + failed + ")"}},
        {"http://appsurl:port/addhash?cb=second&callback=first", {"oTmpl.first(" + failed + ")"}},
        {"http://user@appsurl:port/x?callback=%6Fk", {"oTmpl.ok(" + failed + ")"}},
        {"http://appsurl:port/addhash/k", {}},
        {"http://appsurl:port/x?callback=alert(1)", {}},
        {"http://appsurl:port/x#?callback=done", {}},
        {"http://example.org:port/x?callback=done", {}},
        {"http://appsurl.example.org:port/x?callback=done", {}},
        {"http://appsurl@example.org:port/x?callback=done", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        screen->page->clearHistory();
        EXPECT_FALSE(send(c.url));
        EXPECT_EQ(scripts(*screen->page), c.answers);
    }
    // A frame's, or an outside page's, gets nothing.
    screen->page->clearHistory();
    // The last argument marks the load as one of a frame and not of the page itself. The command
    // is still refused, but the page gets no failure answer.
    EXPECT_FALSE(screen->page->simulatePageLoad("http://appsurl:port/x?callback=done", platform::NavigationType::Other, false));
    EXPECT_TRUE(scripts(*screen->page).empty());
    // The outside page is really loaded, and the same command that was answered before is now met
    // with silence. The answer thus depends on which page is showing, not on the command alone.
    EXPECT_TRUE(screen->page->simulatePageLoad("http://outside.example/page", platform::NavigationType::LinkClicked));
    loop->drain();
    EXPECT_FALSE(send("http://appsurl:port/x?callback=done"));
    EXPECT_TRUE(scripts(*screen->page).empty());
}

// A command longer than a page may send (a gallery of thousands of photos) opens nothing: a page
// that named a callback hears of it, and without one the reader is told.
TEST_F(CommandsTest, ACommandTooLongIsRefusedAndSomeoneIsTold) {
    std::string list;
    // Entries are added until the list alone is longer than the limit. The test keeps its meaning
    // if the limit is changed, and the command's own prefix cannot decide the outcome.
    for (int n = 0; list.size() <= platform::WebView::kMaxCommandLength; ++n)
        list += "http%3A%2F%2Fexample.org%2Fphotos%2F" + std::to_string(n) + ".jpg%23%231600*1200%23%23";
    const std::string gallery = "http://appsurl/imageviewer?list=" + list;
    // The screen holds the gallery weakly, so a successful lock means that a gallery exists.
    const auto galleries = [&] { return screen->galleryController.lock() != nullptr; };

    screen->page->clearHistory();
    EXPECT_FALSE(send(gallery + "&callback=opened"));
    loop->drain();
    EXPECT_EQ(scripts(*screen->page), (std::vector<std::string>{R"(oTmpl.opened({"success":false,"reason":"UnreadableCommand"}))"}));
    // The page has been told through its callback, so the reader is not troubled with an alert as
    // well.
    EXPECT_TRUE(AlertView::visibleAlerts().empty());

    // The same command without a callback leaves no one in the page to tell, so the one alert is
    // for the reader.
    EXPECT_FALSE(send(gallery));
    loop->drain();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::visibleAlerts().front()->title(), ZVLocalizedString("CommandTooLongTitle"));
    EXPECT_FALSE(galleries());
}

// Sets up what a store link needs: a main window that can carry the overlay, a rule that makes the
// shop host external, a reachability probe that fails, and page loads that wait for the test to
// end them.
class StoreLinkTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        window = std::make_shared<ZVMainWindow>();
        app().setWindow(window);
        ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTest::isExternalLink, [](const ZVRouteContext& c) {
            return c.S.find("shop.example") != std::string::npos;
        });
        // Nothing answers there: the probe fails at once.
        ZVDataSource::sharedInstance().setReachabilityProbeURL("http://127.0.0.1:1/");
        // With automatic finishing the overlay would be gone before a test could look. Each load
        // now stays pending until finishPendingLoad() or failPendingLoad() is called.
        screen->page->setFinishesLoadsAutomatically(false);
    }
    void TearDown() override {
        // The application lets go of this window before the common tear-down runs.
        app().setWindow(nullptr);
        CommandsTest::TearDown();
    }
    // The overlay is recognised by its view tag, 7777, so the tests need no access to the view
    // itself.
    bool overlayShown() const { return window->viewWithTag(7777) != nullptr; }

    std::shared_ptr<ZVMainWindow> window;
};

// A result of true from send() means that the page itself loads the link, as it does for the first
// three. The fourth gives false, shows no overlay and is passed to the in-app browser, with
// repeatCount at 4.
TEST_F(StoreLinkTest, TheOverlayStaysUntilTheLinksLoadEndsAndTheFourthOpensInTheBrowser) {
    platform::LogCapture log;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(send("https://shop.example/app?store=true"));
        EXPECT_TRUE(overlayShown());
        // The second round ends with the URL error for a missing internet connection. The overlay
        // must go after a failed load too, or it would cover the page for good.
        if (i == 2) screen->page->failPendingLoad(platform::Error("NSURLErrorDomain", -1009));
        else screen->page->finishPendingLoad();
        EXPECT_FALSE(overlayShown());
        showOwnPage();
        // Returning to the own page starts a load that is also held back, so it has to be finished
        // before the next round.
        screen->page->finishPendingLoad();
    }
    EXPECT_FALSE(send("https://shop.example/app?store=true"));
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(log.contains("loadInAppBrowserWithRequest: pending: Links, in-app browser and favourites"));
    // Each of the three links started a probe that ends in an alert. Waiting for all three keeps a
    // late answer from reaching objects that are already torn down.
    EXPECT_EQ(screen->repeatCount, 4);
    // The probes of the three links end before the test does.
    loop->runUntil([] { return AlertView::visibleAlerts().size() >= 3; }, 10);
}

// The order of events is the point: the overlay is up as soon as send() returns, and the failed
// probe comes in only once the loop runs.
TEST_F(StoreLinkTest, AnUnreachableNetworkIsFoundOffTheMainThread) {
    EXPECT_TRUE(send("https://shop.example/app?store=true"));
    // The router answered at once; the probe's answer arrives later, on the main thread.
    EXPECT_TRUE(overlayShown());
    ASSERT_TRUE(loop->runUntil([] { return AlertView::topAlert() != nullptr; }, 10));
    EXPECT_EQ(AlertView::topAlert()->title(), ZVLocalizedString("ConnectionErrorTitle"));
    // The link's load was never finished here, so it is the probe's failure that takes the overlay
    // away.
    EXPECT_FALSE(overlayShown());
}

class MailtoTest : public CommandsTest {
protected:
    // Lists what the local mail service has filed. A folder that does not exist yet counts as an
    // empty outbox: the check is needed because directory_iterator throws for a missing folder.
    static std::vector<std::string> outbox() {
        std::vector<std::string> files;
        const std::string folder = platform::LocalMailService::outboxDirectory();
        if (platform::isDirectory(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
        return files;
    }
};

// The recipient comes from the address part of the link, subject and body from its query,
// percent-decoded. The body is marked as HTML, so its tags act as formatting.
TEST_F(MailtoTest, TheComposerGetsTheLinksPartsAndKeepFilesThem) {
    EXPECT_FALSE(send("mailto:desk@example.com?subject=Big%20story&body=%3Cp%3ERead%20it%3C%2Fp%3E"));
    auto composer = platform::MailComposer::topComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(screen->mailComposer, composer);
    EXPECT_EQ(composer->message().toRecipients, std::vector<std::string>{"desk@example.com"});
    EXPECT_EQ(composer->message().subject, "Big story");
    EXPECT_EQ(composer->message().body, "<p>Read it</p>");
    EXPECT_TRUE(composer->message().bodyIsHTML);
    // Keeping the message writes it to the outbox and closes the composer, and the screen must
    // then drop its own reference to it.
    ASSERT_TRUE(composer->keep());
    EXPECT_EQ(outbox().size(), 1u);
    EXPECT_EQ(screen->mailComposer, nullptr);
}

TEST_F(MailtoTest, WithoutAnOutboxTheUserIsTold) {
    // A mail service that cannot send. The router has to ask canSendMail() before it opens a
    // composer, so file() is there just to complete the interface.
    struct NoMail : platform::MailService {
        bool canSendMail() override { return false; }
        std::optional<std::string> file(const platform::MailMessage&, std::optional<platform::Error>&) override {
            return std::nullopt;
        }
    };
    platform::MailService::setShared(std::make_shared<NoMail>());
    EXPECT_FALSE(send("mailto:desk@example.com"));
    EXPECT_EQ(platform::MailComposer::topComposer(), nullptr);
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), ZVLocalizedString("MailAccountErrorMagTitile"));
}

}  // namespace
