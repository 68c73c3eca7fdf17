// The share command of a template screen against the sample server: the sheet and what it offers,
// each target's work and the share record it leaves, the tracked and shortened links, and the share
// event's reading of the screens.

#include "templates/share/share_fixture.h"

#include <glib.h>

#include <algorithm>
#include <set>
#include <thread>

#include "SampleServer.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "engagement/ZVActivityProvider.h"
#include "media/ALThumbsViewController.h"
#include "networking/ZVDataSource.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/OperationQueue.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ShareSheet.h"
#include "support/SamplePublication.h"

namespace {

using platform::Json;
using namespace platform;

// The query the sample article's share button sends (its script builds it from the article).
std::string sampleArticleShare(const std::string& server) {
    return "http://appsurl/nativesharepopup?articleId=5002&shareSubj=Town%20budget%20passes"
           "&shareMesg=Town%20budget%20passes"
           "&emShareMesg=Town%20budget%20passes%3Cbr%3ERead%20it%3A%20%5B%5Bsharelink%5D%5D"
           "&shareLink=https%3A%2F%2Fexample.org%2Fharbour-gazette%2F5002%3FzlShortenUrl%3Dtrue"
           "&shareImage=" +
           server + "6.0%2Fapps%2F40374%2Fimages%2Fa5002.jpg" + "&printLink=https%3A%2F%2Fexample.org%2Fp%3Fprint%3Dtrue";
}

// Stands in for an article screen when the share event looks at the top of the stack. The event
// takes its article from currentArticleItem, so a test fills item before the event is built.
class ArticleLikeScreen : public TestScreen {
public:
    using TestScreen::TestScreen;
    std::optional<Json> currentArticleItem() const override { return item; }
    // Empty until a test sets it, which reads as a screen with no current article.
    std::optional<Json> item;
};

// The sheet opens some time after the command returns, so the tests go through openSheet, which
// turns the loop until it is there.
class ShareCommandsTest : public ShareServerTest {
protected:
    // Sends the share command and waits for its sheet.
    std::shared_ptr<ShareSheet> openSheet(const std::string& url) {
        // send is expected to give false for the share command, whether a sheet, a compose sheet
        // or the older panel follows.
        EXPECT_FALSE(send(url));
        // The wait ends as soon as there is a top sheet. One left open by an earlier step would
        // satisfy it at once and be returned in place of the new one, so a test must cancel or
        // choose before opening again.
        loop->runUntil([] { return ShareSheet::topSheet() != nullptr; }, 10);
        // Null when the wait ran out, so callers assert the result before using it.
        return ShareSheet::topSheet();
    }
    // Keeps the order in which the sheet offers its targets, so comparing the result with a list
    // checks the order as well as the members.
    static std::vector<std::string> types(const ShareSheet& sheet) {
        std::vector<std::string> out;
        for (const auto& target : sheet.offeredTargets()) out.push_back(target.type);
        return out;
    }
};

TEST_F(ShareCommandsTest, TheSheetOffersTheDesktopsTargetsAndThePagesOwn) {
    struct Case {
        std::string query;
        std::vector<std::string> offered;
    };
    // The first row is the base list of four. The later rows take names away or append the page's
    // own targets after it: with print disabled and three targets enabled, 4 - 1 + 3 = 6 remain.
    // In the third row "fb" matches nothing on offer, so just mail and copy go. In the last row
    // "yes" does not count as "true", so LinkedIn stays out.
    const std::vector<Case> cases = {
        {"shareMesg=hi", {kActivityTypeMail, kActivityTypeCopyToPasteboard, kActivityTypeOpenInBrowser, "com.zelvo.Print"}},
        // "print" hides every print target; other names hide their own.
        {"shareMesg=hi&disableShareOptions=print", {kActivityTypeMail, kActivityTypeCopyToPasteboard, kActivityTypeOpenInBrowser}},
        {"shareMesg=hi&disableShareOptions=mail,copy,fb", {kActivityTypeOpenInBrowser, "com.zelvo.Print"}},
        {"shareMesg=hi&enablePinterest=true&enablePdf=true&enableLinkedIn=true&disableShareOptions=print",
         {kActivityTypeMail, kActivityTypeCopyToPasteboard, kActivityTypeOpenInBrowser, "com.zelvo.pinterestSharing",
          "com.zelvo.pdfSharing", "com.zelvo.LinkedInSharing"}},
        {"shareMesg=hi&enableLinkedIn=yes", {kActivityTypeMail, kActivityTypeCopyToPasteboard, kActivityTypeOpenInBrowser, "com.zelvo.Print"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto sheet = openSheet("http://appsurl/nativesharepopup?" + c.query);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(types(*sheet), c.offered);
        // The reading list and the system's print type are excluded in each case, even where
        // com.zelvo.Print is offered: the page's print target is a separate type.
        const auto& excluded = sheet->excludedActivityTypes();
        EXPECT_NE(std::find(excluded.begin(), excluded.end(), kActivityTypeAddToReadingList), excluded.end());
        EXPECT_NE(std::find(excluded.begin(), excluded.end(), kActivityTypePrint), excluded.end());
        EXPECT_EQ(screen->activityVC, sheet);
        // The subject is the message when the page gives none.
        EXPECT_EQ(sheet->subject(), "hi");
        // Closes the sheet so that the next round's openSheet waits for its own.
        sheet->cancel();
        EXPECT_FALSE(ShareSheet::topSheet());
    }
    // Checked after the last case: five sheets opened and cancelled leave no share record.
    EXPECT_TRUE(shareRecords().empty());
}

// Two routes that bypass the share sheet: a target named in the query, and the setting that turns
// the newer sheet off. Neither needs the loop, because the compose sheet and the panel are already
// up when send returns.
TEST_F(ShareCommandsTest, TheOlderShareStyleShowsThePanelAndTheNetworkTargetsAreHandedOn) {
    LogCapture log;
    EXPECT_FALSE(send("http://appsurl/nativesharepopup?shareMesg=hi&target=fb"));
    // The Facebook target opens its compose sheet.
    ASSERT_TRUE(ComposeSheet::topSheet());
    EXPECT_EQ(ComposeSheet::topSheet()->serviceType(), kServiceTypeFacebook);
    ComposeSheet::topSheet()->cancel();
    // Both the setting and the device kind must be in place before the second command, since
    // together they decide which panel is shown.
    setSettings({{"enableIOS7Share", "false"}});
    Application::shared().setDeviceKind(DeviceKind::Phone);
    EXPECT_FALSE(send("http://appsurl/nativesharepopup?shareMesg=hi"));
    // The log line shows which layout was picked. The phone's name in it depends on the device
    // kind set above.
    EXPECT_TRUE(log.contains("share panel shown (OS_6_ShareViewController_iPhone)"));
    EXPECT_TRUE(screen->iPhoneShareViewController);
    EXPECT_FALSE(ShareSheet::topSheet());
}

// Follows one share from the command to the filed message: links tracked and shortened, mail
// target chosen, composer filled, file written and opened, share recorded.
TEST_F(ShareCommandsTest, SharingTheSampleArticleByMailFilesAMessageWithThePictureAndAShortLink) {
    auto sheet = openSheet(sampleArticleShare(server->rootURL() + "/"));
    ASSERT_TRUE(sheet);
    // The links were tracked and shortened by the platform's service before the sheet opened.
    const auto shortened = server->shortenedLinks();
    // One share shortens four links, in a fixed order. The third is the mail link and the fourth
    // the one kept for AirDrop. The list counts from 0 and the service's short addresses from 1,
    // so shortened[2] is answered by /l/3.
    ASSERT_EQ(shortened.size(), 4u);
    // The identifier is made while the command runs, so it is read back from the share dictionary
    // to build the expected links.
    const std::string guid = screen->shareDict()["CustomParamEvents"]["ZelvoShareGUID"];
    // What reaches the service is the long link with zlShortenUrl=true already removed and the
    // tracking pairs added, so the marker does not end up behind the short link.
    EXPECT_EQ(shortened[2], "https://example.org/harbour-gazette/5002?utm_medium=Email&ZelvoShareGUID=" + guid);
    const std::string emailLink = screen->shareDict()["emShareLink"];
    EXPECT_EQ(emailLink, server->rootURL() + "/l/3");
    EXPECT_EQ(app().airDropShareUrl(), server->rootURL() + "/l/4");

    // The share event reads the article on top of the stack.
    auto article = std::make_shared<ArticleLikeScreen>("Article", "", ZVScreenKind::Article);
    article->item = Json{{"item_id", "5002"}};
    // Pushed after the sheet opened but before a target is chosen, because the record is made on
    // completion. Without this screen on top the record would read "(null)/1" in place of
    // "5002/1".
    nav->pushViewController(article, false);

    ASSERT_TRUE(sheet->choose(kActivityTypeMail));
    EXPECT_FALSE(ShareSheet::topSheet());
    // Choosing closes the sheet at once, while the composer comes up later and needs the loop to
    // turn.
    loop->runUntil([] { return MailComposer::topComposer() != nullptr; }, 10);
    auto composer = MailComposer::topComposer();
    ASSERT_TRUE(composer);
    // This step writes the message file and hands its file URL to the opener. The composer then
    // counts the message as sent.
    ASSERT_TRUE(composer->openInMailProgram());
    EXPECT_EQ(composer->result(), MailComposeResult::Sent);
    ASSERT_EQ(opener->opened().size(), 1u);
    EXPECT_EQ(opener->opened()[0], Url::fileUrlWithPath(composer->filedPath()).absoluteString());

    // The file read back: our name, its headers on one line each, the text with the link, the picture.
    const std::string path = composer->filedPath();
    // rfind with position 0 can match at the start alone, so this is a prefix test. The rest of
    // the file name is left open.
    EXPECT_EQ(path.rfind(Paths::homeDirectory() + "/outbox/mail-", 0), 0u);
    const auto file = readFile(path);
    ASSERT_TRUE(file);
    EXPECT_NE(file->find("Subject: Town budget passes\r\n"), std::string::npos);
    EXPECT_NE(file->find("X-Unsent: 1\r\n"), std::string::npos);
    // The opening text boundary=" is 10 characters long, hence the + 10 below to reach the value
    // and the - 10 to get its length up to the closing quote.
    const size_t boundaryAt = file->find("boundary=\"");
    ASSERT_NE(boundaryAt, std::string::npos);
    const std::string boundary = file->substr(boundaryAt + 10, file->find('"', boundaryAt + 10) - boundaryAt - 10);
    std::vector<std::string> parts;
    // The first search includes the line end, so it finds a delimiter line and not the boundary's
    // mention in the header. The inner search starts past the current delimiter and leaves the
    // line end out, so it also finds the closing one, which ends in two dashes. From there no
    // further delimiter follows and the loop breaks, so the closing line is not counted as a part.
    for (size_t at = file->find("--" + boundary + "\r\n"); at != std::string::npos;) {
        const size_t next = file->find("--" + boundary, at + boundary.size() + 2);
        if (next == std::string::npos) break;
        parts.push_back(file->substr(at, next - at));
        at = next;
    }
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NE(parts[0].find("Content-Type: text/html"), std::string::npos);
    // An empty line ends the part's headers. Its \r\n\r\n is four characters, and the base64 text
    // starts right after it.
    const size_t bodyAt = parts[0].find("\r\n\r\n");
    std::string encoded = parts[0].substr(bodyAt + 4);
    // Takes the line breaks out of the base64 text, leaving one unbroken string to decode.
    encoded.erase(std::remove(encoded.begin(), encoded.end(), '\r'), encoded.end());
    encoded.erase(std::remove(encoded.begin(), encoded.end(), '\n'), encoded.end());
    gsize length = 0;
    // GLib returns a new buffer that the caller must free. The string below is built with the
    // explicit length, and the buffer is released after that copy.
    guchar* decoded = g_base64_decode(encoded.c_str(), &length);
    const std::string body(reinterpret_cast<char*>(decoded), length);
    g_free(decoded);
    // The page's mail text with its link; the sheet's own link (other tracking pairs) is not added.
    EXPECT_EQ(body, "<html><body>Town budget passes<br>Read it: " + emailLink + "<a href=" + emailLink + ">" +
                        emailLink + "</a></body></html>");
    // The AirDrop link ends in /l/4 and the mail link in /l/3, so neither can be found inside the
    // other and this check can tell them apart.
    EXPECT_EQ(body.find(app().airDropShareUrl()), std::string::npos);
    EXPECT_NE(parts[1].find("Content-Type: image/jpeg; name=\"picture.jpg\""), std::string::npos);
    EXPECT_NE(parts[1].find("Content-Disposition: attachment; filename=\"picture.jpg\""), std::string::npos);

    // A record reads article id, slash, channel number. Mail is channel 1.
    EXPECT_EQ(shareRecords(), std::vector<std::string>{"5002/1"});
    nav->popViewControllerAnimated(false);
    loop->drain();
}

TEST_F(ShareCommandsTest, CopyAndOpenInBrowserHandOverTheTrackedLinkAndAreRecorded) {
    auto sheet = openSheet(sampleArticleShare(server->rootURL() + "/"));
    ASSERT_TRUE(sheet);
    // Taken before choosing, because a second sheet is opened below and the app then holds that
    // sheet's link.
    const std::string appLink = app().airDropShareUrl();
    const std::string guid = screen->shareDict()["CustomParamEvents"]["ZelvoShareGUID"];
    ASSERT_TRUE(sheet->choose(kActivityTypeCopyToPasteboard));
    // The target does its work after choose returns. The pasteboard is read once the sheet is no
    // longer busy.
    loop->runUntil([&] { return !sheet->isBusy(); }, 10);
    const auto copied = Pasteboard::generalPasteboard().url();
    ASSERT_TRUE(copied);
    // The shared link is already short, so the target's own pairs are appended to it after a "?":
    // medium, source and the same identifier as in the long link. The short link is not shortened
    // again.
    EXPECT_EQ(copied->absoluteString(), appLink + "?utm_medium=CopyToPasteboard&utm_source=iPad&ZelvoShareGUID=" + guid);

    sheet = openSheet(sampleArticleShare(server->rootURL() + "/"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->choose(kActivityTypeOpenInBrowser));
    loop->runUntil([&] { return !sheet->isBusy(); }, 10);
    // One address in total, so copying opened nothing in the browser.
    ASSERT_EQ(opener->opened().size(), 1u);
    // The link and the identifier are read again here, because the second command has filled them
    // anew. The browser target gets the same three pairs as copy, with utm_medium left without a
    // value.
    EXPECT_EQ(opener->opened()[0], app().airDropShareUrl() + "?utm_medium=&utm_source=iPad&ZelvoShareGUID=" +
                                       screen->shareDict()["CustomParamEvents"]["ZelvoShareGUID"].get<std::string>());
    // Copy is channel 8; the browser is one of the "Others" (0).
    // Shared from a page that is no article: the record names no article.
    EXPECT_EQ(shareRecords(), (std::vector<std::string>{"(null)/8", "(null)/0"}));
}

// A failure of the shortening service must not stop the share. The sheet still opens, and the
// links fall back to their long form.
TEST_F(ShareCommandsTest, AFailingShortenerSharesTheLongLink) {
    sampleserver::RouteKnob failing;
    failing.path = "/s";
    failing.status = 500;
    // Must be in place before the command, since the links are shortened before the sheet opens.
    server->addRouteKnob(failing);
    LogCapture log;
    auto sheet = openSheet(sampleArticleShare(server->rootURL() + "/"));
    ASSERT_TRUE(sheet);
    const std::string guid = screen->shareDict()["CustomParamEvents"]["ZelvoShareGUID"];
    // The long form is the tracked one: the shortening marker is gone and the pairs are there,
    // exactly as it would have been sent to the service.
    EXPECT_EQ(screen->shareDict()["emShareLink"],
              "https://example.org/harbour-gazette/5002?utm_medium=Email&ZelvoShareGUID=" + guid);
    EXPECT_EQ(app().airDropShareUrl(), "https://example.org/harbour-gazette/5002?utm_medium=Other&ZelvoShareGUID=" + guid);
    const auto lines = log.lines();
    // The message appears once per share, even though a share has several links to shorten.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("the long links are shared") != std::string::npos; }),
              1);
    sheet->cancel();
}

// These targets leave the work to the screen, which pushes an in-app browser. Choosing one
// therefore ends with the sheet idle and one more screen on the stack.
TEST_F(ShareCommandsTest, TheAppsOwnTargetsFinishAtOnceAndTheScreenDoesTheWork) {
    struct Case {
        std::string type;
        std::string record;      // the share record's channel, "" for none
        std::string browserUrl;  // what the in-app browser opens, "" for none
    };
    // shareLink carries no shortening marker here, and the LinkedIn address holds it as given,
    // without tracking pairs. Print ignores shareLink and opens printLink.
    const std::vector<Case> cases = {
        {"com.zelvo.Print", "(null)/0", "https://example.org/p?print=true"},
        {"com.zelvo.LinkedInSharing", "(null)/0",
         "https://www.linkedin.com/shareArticle?mini=true&url=https://example.org/a?x=1&title=Big%20day&summary=hi&source=Zelvo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto sheet = openSheet(
            "http://appsurl/nativesharepopup?articleId=5002&shareMesg=hi&shareSubj=Big%20day&enableLinkedIn=true"
            "&shareLink=https%3A%2F%2Fexample.org%2Fa%3Fx%3D1&printLink=https%3A%2F%2Fexample.org%2Fp%3Fprint%3Dtrue");
        ASSERT_TRUE(sheet);
        // Counted before choosing, so that the wait below can recognise the pushed browser by the
        // stack growing by one.
        const size_t before = nav->viewControllers().size();
        ASSERT_TRUE(sheet->choose(c.type));
        // Both conditions are needed: the sheet may be finished before the browser is pushed. The
        // wait itself is asserted, so running out of time fails here and not at the cast below.
        ASSERT_TRUE(loop->runUntil([&] { return !sheet->isBusy() && nav->viewControllers().size() == before + 1; }, 10));
        auto browser = std::dynamic_pointer_cast<ZVViewController>(nav->viewControllers().back());
        ASSERT_TRUE(browser && browser->webRequest());
        EXPECT_EQ(browser->webRequest()->url.absoluteString(), c.browserUrl);
        // Lets the page's remaining work run. For the print target that includes the print job and
        // the browser leaving the stack again. The shared pointer keeps the browser alive for the
        // checks that follow.
        loop->drain();
        if (c.type == "com.zelvo.Print") {
            // The printable page prints, and its browser leaves once the print panel closes.
            EXPECT_EQ(browser->webView->printJobs().size(), 1u);
            EXPECT_EQ(nav->viewControllers().size(), before) << "the print page stayed";
        } else {
            ASSERT_EQ(nav->viewControllers().size(), before + 1);
            // This browser stays until it is closed, so the test removes it before the next case
            // or the end.
            nav->popViewControllerAnimated(false);
            loop->drain();
        }
        // Records pile up over the cases, so the last one belongs to this case. It names no
        // article although the query carries articleId=5002: the query's id does not reach the
        // record.
        EXPECT_EQ(shareRecords().back(), c.record);
    }
}

// Three calls to pinIt: one refused with an alert, one that opens the pin page, and one that does
// nothing for want of a picture.
TEST_F(ShareCommandsTest, PinsNeedAPinPageAndAPicture) {
    LogCapture log;
    Bundle::main().setInfoValue("ZVPinPageURL", "");
    // The build settings are read again from the bundle, since changing the bundle value alone
    // does not update what was loaded before.
    ZVBuildSetting::reloadAll();
    screen->setShareDict({{"pinterestShareImage", "http://a.example/p.png"}, {"pinterestTitle", "Pier"}});
    screen->pinIt();
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), ZVLocalizedString("NoPinterestMsg"));
    alert->pressButtonAtIndex(0);
    EXPECT_TRUE(opener->opened().empty());

    Bundle::main().setInfoValue("ZVPinPageURL", "https://pins.example/create/");
    ZVBuildSetting::reloadAll();
    // Drops the pin object left from the first attempt, so that the next pinIt works with the new
    // page address.
    screen->pinterest.reset();
    screen->pinIt();
    ASSERT_EQ(opener->opened().size(), 1u);
    // The picture's address fills both url and media, and the title becomes the description. Dots
    // are encoded too: a.example/p.png turns into a%2Eexample%2Fp%2Epng.
    EXPECT_EQ(opener->opened()[0],
              "https://pins.example/create/?url=http%3A%2F%2Fa%2Eexample%2Fp%2Epng&media=http%3A%2F%2Fa%2Eexample%2Fp%2Epng"
              "&description=Pier");
    // Without a picture nothing is pinned and nothing reported.
    screen->setShareDict({{"pinterestShareImage", ""}});
    screen->pinIt();
    EXPECT_EQ(opener->opened().size(), 1u);
    // One record after three calls, so neither the attempt that ended in the alert nor the one
    // without a picture was reported.
    EXPECT_EQ(shareRecords().size(), 1u);
}

// Calls the screen's completion handler directly, without a sheet, so that types the desktop does
// not offer can be checked as well.
TEST_F(ShareCommandsTest, CompletionPerTypeReportsTheChannelAndTheMissingDetails) {
    struct Case {
        std::string type;
        bool completed;
        std::string channel;  // the record's channel number, "" when nothing is recorded
        std::string alert;    // the alert's message, "" when none
    };
    // Recording and alerting are independent. AirDrop and the camera roll record their channel and
    // still show an alert, the reading list alerts without a record although it did not complete,
    // and an uncompleted mail does neither.
    const std::vector<Case> cases = {
        {kActivityTypeMail, true, "1", ""},
        {kActivityTypePostToTwitter, true, "2", ""},
        {kActivityTypePostToFacebook, true, "3", ""},
        {kActivityTypeSaveToCameraRoll, true, "5", "No image"},
        {kActivityTypeCopyToPasteboard, true, "8", ""},
        {kActivityTypeAirDrop, true, "9", "Share detail for AirDrop is not provided."},
        {kActivityTypeAddToReadingList, false, "", "Share detail for AddToReadingList is not provided."},
        {kActivityTypeOpenInBrowser, true, "0", ""},
        {kActivityTypeMail, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type + (c.completed ? " completed" : " not completed"));
        // Each case starts from a share that has a message but no link, picture or article. That
        // is what makes the alerts about missing details appear.
        app().setAirDropShareUrl("");
        screen->setShareDict({{"shareMesg", "hi"}});
        screen->articleitemId = "";
        // Clears what the server has seen, so the records read below come from this case alone.
        server->clearRequests();
        screen->shareSheetDidFinish(c.type, c.completed);
        const auto records = shareRecords();
        if (c.channel.empty()) EXPECT_TRUE(records.empty());
        else EXPECT_EQ(records, std::vector<std::string>{"(null)/" + c.channel});
        auto alert = AlertView::topAlert();
        EXPECT_EQ(alert ? alert->message() : std::string(), c.alert);
        while (auto shown = AlertView::topAlert()) shown->pressButtonAtIndex(0);
    }
}

// ---- the share event ------------------------------------------------------------------------------

TEST_F(ShareCommandsTest, TheShareEventReadsWhatTheTopScreenShows) {
    const Json article = {{"item_id", "5002"}, {"category_id", "101"}, {"category_title", "News"}, {"item_title", "Budget"}};
    // The category and title keys are added to the event when analytics settings exist; the next
    // test shows the event without them.
    setSettings({{"analytics", {{"x", "1"}}}});
    // "event" gives the name returned beside the event, and the pairs under CustomParamEvents are
    // copied into the event itself.
    screen->setShareDict({{"event", "shared"}, {"CustomParamEvents", {{"ZelvoEventSection", "front"}}}});

    // An article on top: its current article.
    auto articleScreen = std::make_shared<ArticleLikeScreen>("Article", "", ZVScreenKind::Article);
    articleScreen->item = article;
    nav->pushViewController(articleScreen, false);
    auto [event, name] = screen->shareAnalyticsEvent("Email", "article");
    EXPECT_EQ(name, "shared");
    EXPECT_EQ(event["ZelvoEventShareChannel"], "Email");
    EXPECT_EQ(event["ZelvoEventArticleId"], "5002");
    EXPECT_EQ(event["ZelvoEventCategoryId"], "101");
    EXPECT_EQ(event["ZelvoEventCategoryTitle"], "News");
    EXPECT_EQ(event["ZelvoEventArticleTitle"], "Budget");
    EXPECT_EQ(event["ZelvoEventSection"], "front");
    nav->popViewControllerAnimated(false);

    // A list on top: the shared row's article, once.
    auto list = std::make_shared<TestScreen>("List", "", ZVScreenKind::Articles);
    // Two rows, so the result shows that the row is found by articleitemId and is not simply the
    // first.
    list->setArticlesDataSource(Json::array({{{"item_id", "1"}}, article}));
    nav->pushViewController(list, false);
    screen->articleitemId = "5002";
    EXPECT_EQ(screen->shareAnalyticsEvent("FB", "article").first["ZelvoEventArticleId"], "5002");
    // Building the event uses up the row's id. The second call finds none and leaves the article
    // out, so an old id cannot slip into a later share.
    EXPECT_TRUE(screen->articleitemId.empty());
    EXPECT_FALSE(screen->shareAnalyticsEvent("FB", "article").first.contains("ZelvoEventArticleId"));
    nav->popViewControllerAnimated(false);

    // The gallery on top: the photo.
    auto gallery = std::make_shared<ALThumbsViewController>();
    // The gallery carries its own share dictionary. The album, title and picture expected below
    // stand there and not in the one set on the sharing screen.
    gallery->shareDict = {{"shareSubj", "Pier"}, {"shareImage", "http://a.example/pier.jpg"},
                          {"CustomParamEvents", {{"ZelvoEventAlbum", "harbour"}}}};
    nav->pushViewController(gallery, false);
    auto photo = screen->shareAnalyticsEvent("Pinterest", "photo").first;
    EXPECT_EQ(photo["ZelvoEventArticleId"], "1");
    EXPECT_EQ(photo["photoTitle"], "Pier");
    EXPECT_EQ(photo["photoURL"], "http://a.example/pier.jpg");
    EXPECT_EQ(photo["ZelvoEventAlbum"], "harbour");
    nav->popViewControllerAnimated(false);
    loop->drain();
}

TEST_F(ShareCommandsTest, ActionParametersOfTheShareEvent) {
    const Json article = {{"item_id", "5002"}, {"category_id", "101"}, {"item_title", "Budget"}};
    auto articleScreen = std::make_shared<ArticleLikeScreen>("Article", "", ZVScreenKind::Article);
    articleScreen->item = article;
    nav->pushViewController(articleScreen, false);
    // An empty dictionary keeps custom pairs from earlier out of the event, so what is found below
    // comes from the article and the action parameters.
    screen->setShareDict(Json::object());

    // Without analytics settings: channel, article id and the custom parameters only.
    ZVDataSource::sharedInstance().actionValueParams = {{"custom.where", "top"}};
    auto plain = screen->shareAnalyticsEvent("TW", "article").first;
    EXPECT_EQ(plain["ZelvoEventArticleId"], "5002");
    EXPECT_FALSE(plain.contains("ZelvoEventCategoryId"));
    // Without analytics settings the action parameters are not applied at all, not even a custom
    // one.
    EXPECT_FALSE(plain.contains("where"));

    setSettings({{"analytics", {{"x", "1"}}}});
    ZVDataSource::sharedInstance().actionValueParams = {
        {"cat", "default.ZelvoEventCategoryId"},        // a default key moves
        {"title", "default.ZelvoEventArticleTitle"},    // each parameter by itself
        {"chan", "default.ZelvoEventShareChannel"},     // another key of the event is copied
        {"custom.where", "top"},                        // a custom name loses its mark
        {"ignored", "literal"}};
    // A value "default.X" points at the event's key X, and the parameter's own name becomes the
    // new key: cat takes 101 from ZelvoEventCategoryId, which then disappears.
    auto event = screen->shareAnalyticsEvent("TW", "article").first;
    EXPECT_EQ(event["cat"], "101");
    EXPECT_FALSE(event.contains("ZelvoEventCategoryId"));
    EXPECT_EQ(event["title"], "Budget");
    EXPECT_FALSE(event.contains("ZelvoEventArticleTitle"));
    // The channel is found under both names, unlike the category and title, because this key is
    // copied and not moved.
    EXPECT_EQ(event["chan"], "TW");
    EXPECT_EQ(event["ZelvoEventShareChannel"], "TW");
    EXPECT_EQ(event["where"], "top");
    EXPECT_FALSE(event.contains("custom.where"));
    // A parameter with neither a "default." value nor a "custom." name is left out.
    EXPECT_FALSE(event.contains("ignored"));
    nav->popViewControllerAnimated(false);
    loop->drain();
}

}  // namespace

namespace {

TEST_F(ShareCommandsTest, TrackingParametersAndTheShorteningMarkers) {
    // A fixed identifier lets the expected links be written out in full.
    const Json share = {{"CustomParamEvents", {{"ZelvoShareGUID", "g"}}}};
    const std::string p = "http://a.example/p";
    struct Case {
        std::string link, medium, expectedLong;
        bool shortened;
    };
    // Covers both marker names, with the marker alone, last and first in the query. Take
    // ?id=5&shortenURL=true: the marker goes, ?id=5 remains, and the pairs are joined with "&".
    // Where the marker was the whole query, the pairs start a new one with "?". The last link has
    // no marker, so it is tracked but stays long.
    const std::vector<Case> cases = {
        {p + "?shortenURL=true", "Facebook", p + "?utm_medium=Facebook&ZelvoShareGUID=g", true},
        {p + "?id=5&shortenURL=true", "Twitter", p + "?id=5&utm_medium=Twitter&ZelvoShareGUID=g", true},
        {p + "?zlShortenUrl=true&id=5", "Email", p + "?id=5&utm_medium=Email&ZelvoShareGUID=g", true},
        {p + "?id=5", "Other", p + "?id=5&utm_medium=Other&ZelvoShareGUID=g", false},
    };
    // The service numbers its short links from 1 in the order asked. The count therefore rises for
    // marked links alone.
    size_t shortLinks = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        std::optional<std::string> answer;
        // join blocks this thread, so the call has to get the service's answer without the test's
        // loop turning. It also makes sure the answer is written before it is read below.
        std::thread worker([&] { answer = ZVViewController::appendMediuminUrl(c.link, c.medium, share); });
        worker.join();
        if (!c.shortened) {
            EXPECT_EQ(answer, c.expectedLong);
            continue;
        }
        ++shortLinks;
        EXPECT_EQ(answer, server->rootURL() + "/l/" + std::to_string(shortLinks));
        // The service received the link with its tracking pairs, so these are added before
        // shortening and not to the short address.
        EXPECT_EQ(server->shortenedLinks().back(), c.expectedLong);
    }
    // An empty link stays empty and a missing one stays missing. Neither turns into a link made of
    // tracking pairs alone.
    EXPECT_EQ(ZVViewController::appendMediuminUrl(std::string(), "Email", share), std::string());
    EXPECT_EQ(ZVViewController::appendMediuminUrl(std::nullopt, "Email", share), std::nullopt);
    // Removing the marker also takes one separator with it: the "?" when nothing else is left,
    // otherwise one "&", so that a=1 and b=2 stay joined by a single one.
    EXPECT_EQ(ZVViewController::removeShortURLParam(p + "?shortenURL=true"), p);
    EXPECT_EQ(ZVViewController::removeShortURLParam(p + "?a=1&shortenURL=true"), p + "?a=1");
    EXPECT_EQ(ZVViewController::removeShortURLParam(p + "?a=1&shortenURL=true&b=2"), p + "?a=1&b=2");
}

}  // namespace
