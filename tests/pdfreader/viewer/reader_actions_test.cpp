// The viewer's toolbar actions beyond the reader: bookmarks that keep the document's article a
// favourite, share data, the page and bookmark events, export, print and mail.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "core/ZVConstants.h"
#include "engagement/AnalyticsServiceClients.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/PrintInteractionController.h"
#include "platform/ui/ShareSheet.h"
#include "platform/ui/Window.h"
#include "support/PDFFixtures.h"
#include "templates/screen/screen_fixture.h"

namespace {

using platform::Json;
using platform::Rect;

// Every event the analytics sender hands to the hosted service's client.
class RecordingOmniture : public OmnitureClient {
public:
    // Both entrances are recorded alike, so the tests do not depend on which one the sender picks.
    void trackAction(const std::string& name, const Json& data) override { record(name, data); }
    void trackActionFromBackground(const std::string& name, const Json& data) override { record(name, data); }
    // Returns a copy made under the lock, so a test can read it while another event is being added
    // on a background thread.
    std::vector<std::pair<std::string, Json>> events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    void record(const std::string& name, const Json& data) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Other events are dropped here, which lets the tests compare exact counts without being
        // upset by what else gets reported.
        if (name == "ZelvoContentView" || name == "ZelvoPDFBookmark") events_.emplace_back(name, data);
    }
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, Json>> events_;
};

// Serves both as the article in the content model and as the default document info, so ids and
// titles agree unless a test changes its copy.
const Json kArticle = {{"item_id", "5001"},
                       {"category_id", "77"},
                       {"item_title", "Annual Report"},
                       {"category_title", "Reports"}};

// The viewer runs inside a real window and navigation controller, with the analytics client
// swapped for the recorder. Favourites and article titles are looked up in the content set up
// here.
class ReaderActionsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
        // Installed before a viewer is opened, so no event of the viewer can go to another client.
        omniture = std::make_shared<RecordingOmniture>();
        ZVAnalyticsClients::install(omniture, nullptr);
        // Favourites kept on the device, the article in the content model.
        setSettings({{"enableFavICloudStorage", "true"}});
        // The category lists its articles under a key equal to its own cid, "77". An article that
        // is not in here gets no titles in its events and cannot become a favourite.
        ZVDataSourceManager::sharedInstance().setDataSource(Json::array({{{"cid", "77"}, {"77", Json::array({kArticle})}}}));
        window = std::make_shared<platform::Window>(Rect(0, 0, 768, 1024));
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        loop->drain();
    }
    void TearDown() override {
        viewer.reset();
        // Events are sent from background work, so that work has to finish, and the loop run what
        // it queued, before the recorder is taken out.
        platform::DispatchQueue::awaitGlobalWork(10);
        loop->drain();
        ZVAnalyticsClients::install(nullptr, nullptr);
        ScreenTest::TearDown();
    }

    std::string pdf(int pages, const std::string& name = "report.pdf") {
        const std::string path = home->path() + "/" + name;
        // Gives n default pages; the file lies in the test's own home folder, so a second call
        // with the same name overwrites the first.
        EXPECT_TRUE(zvtest::writeFixturePDF(path, std::vector<zvtest::FixturePage>(size_t(pages))));
        return path;
    }
    std::shared_ptr<ReaderViewController> open(const std::string& path, Json info = kArticle, int page = 1) {
        auto document = ReaderDocument::withDocumentFilePath(path, std::nullopt);
        EXPECT_NE(document, nullptr);
        if (!document) return nullptr;
        // The page is set before the viewer is made, so the viewer starts there and does not turn
        // to it afterwards.
        document->setPageNumber(page);
        viewer = ReaderViewController::initWithReaderDocument(document);
        // Replaces any address the caller passed in. A test that needs another one, or none, sets
        // the info again after opening.
        info["pdfUrl"] = "http://127.0.0.1:8089/files/report.pdf";
        viewer->setPdfInfoDict(std::move(info));
        nav->pushViewController(viewer, false);
        loop->drain();
        return viewer;
    }
    void tapMark() {
        auto& bar = *viewer->mainToolbar();
        viewer->tappedInToolbarMarkButton(bar, bar.markButton());
    }
    // Waits up to ten seconds for at least this many events and returns whatever is there, even
    // after a timeout. Callers assert the exact size, which catches missing events as well as
    // extra ones.
    std::vector<std::pair<std::string, Json>> events(size_t count) {
        EXPECT_TRUE(loop->runUntil(
            [&] {
                // Each look at the list first lets the background work finish, since that is where
                // the events are sent.
                platform::DispatchQueue::awaitGlobalWork(1);
                return omniture->events().size() >= count;
            },
            10));
        return omniture->events();
    }
    static std::vector<std::string> favouriteIds() {
        std::vector<std::string> ids;
        for (const Json& item : ZVViewController::getFavItemsList().value_or(Json::array()))
            ids.push_back(platform::textForKey(item, "item_id"));
        return ids;
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<ReaderViewController> viewer;
    std::shared_ptr<RecordingOmniture> omniture;
};

TEST_F(ReaderActionsTest, TheArticleIsAFavouriteWhileTheDocumentHasBookmarks) {
    open(pdf(6));
    // The rows are steps on one viewer and depend on their order, as each tap starts from the
    // bookmarks the last one left. operation belongs to the bookmark and request to the article:
    // in the third row a bookmark is removed while the article is added again.
    const struct {
        int page;
        std::set<int> marks;
        const char* request;  // the favourite request the tap sends, or none
        const char* operation;
        bool favourite;
    } taps[] = {
        {3, {3}, "addFav", "Add", true},           // the first bookmark adds the article
        {5, {3, 5}, nullptr, "Add", true},         // a second sends nothing
        {5, {3}, "addFav", "Remove", true},        // one left: added again
        {3, {}, "removeFav", "Remove", false},     // the last one gone removes it
    };
    size_t count = 0;
    for (const auto& t : taps) {
        viewer->showDocumentPage(t.page);
        // Started after the page has been turned, so only log lines from the tap and what follows
        // it count.
        platform::LogCapture log;
        tapMark();
        loop->drain();
        EXPECT_EQ(viewer->document()->bookmarks(), t.marks) << t.page;
        // The button's tag is 1 while the shown page has a bookmark and 0 otherwise.
        EXPECT_EQ(viewer->mainToolbar()->markButton().tag(), t.marks.count(t.page) ? 1 : 0) << t.page;
        if (t.request) {
            EXPECT_TRUE(log.contains(std::string("favourite request ") + t.request + " for item 5001")) << t.page;
        } else {
            EXPECT_FALSE(log.contains("favourite request")) << t.page;
        }
        EXPECT_EQ(favouriteIds(), t.favourite ? std::vector<std::string>{"5001"} : std::vector<std::string>{})
            << t.page;
        // One event more per tap. Page events are recorded too, so this also shows that
        // showDocumentPage() reports none, unlike a swipe.
        const auto sent = events(++count);
        ASSERT_EQ(sent.size(), count);
        EXPECT_EQ(sent.back().first, "ZelvoPDFBookmark");
        EXPECT_EQ(sent.back().second.value("ZelvoEventOperation", ""), t.operation) << t.page;
        EXPECT_EQ(sent.back().second.value("ZelvoEventCurrentPage", 0), t.page);
    }
}

TEST_F(ReaderActionsTest, TheItemIdGoesIntoTheFavouriteRequestAsOneQueryValue) {
    Json info = kArticle;
    // Each of these characters would break a plain query: "&" would start a second parameter and
    // "#" would cut the rest off as a fragment. Encoded, they stay part of the one value, with the
    // space as %20.
    info["item_id"] = "50 01&tag=x#y";
    open(pdf(2), info);
    for (const char* command : {"addFav", "removeFav"})
        EXPECT_EQ(viewer->favoriteRequest(command).url.absoluteString(),
                  std::string("http://appsurl/") + command + "?item_id=50%2001%26tag%3Dx%23y");
    // An item the content does not hold is no favourite, whatever its id says.
    tapMark();
    EXPECT_TRUE(favouriteIds().empty());
}

TEST_F(ReaderActionsTest, EventsCarryThePageTheDocumentAndTheArticlesTitles) {
    open(pdf(6), kArticle, 4);
    // A swipe from page 4 to page 5 reports page 4, the one just read.
    viewer->scrollView()->simulateDrag({viewer->scrollView()->bounds().size.width * 4, 0});
    loop->drain();
    // If the swipe did not turn the page, the page numbers checked below would mean nothing.
    ASSERT_EQ(viewer->currentPage(), 5);
    tapMark();
    const auto sent = events(2);
    ASSERT_EQ(sent.size(), 2u);
    // The two events leave on a concurrent queue: they may arrive in either order.
    const bool pageFirst = sent[0].first == "ZelvoContentView";
    // Sorted out by name, so the checks below hold for either order of arrival.
    const Json& page = sent[pageFirst ? 0 : 1].second;
    const Json& bookmark = sent[pageFirst ? 1 : 0].second;
    EXPECT_EQ(sent[pageFirst ? 0 : 1].first, "ZelvoContentView");
    EXPECT_EQ(sent[pageFirst ? 1 : 0].first, "ZelvoPDFBookmark");
    EXPECT_EQ(page.value("ZelvoEventCurrentPage", 0), 4);
    EXPECT_EQ(page.value("ZelvoEventTotalPages", 0), 6);
    const struct {
        const char* key;
        const char* value;
    } expected[] = {{"ZelvoEventArticleId", "5001"},
                    {"ZelvoEventCategoryId", "77"},
                    {"ZelvoEventDocumentViewerURL", "http://127.0.0.1:8089/files/report.pdf"},
                    {"ZelvoEventCategoryTitle", "Reports"},
                    {"ZelvoEventArticleTitle", "Annual Report"}};
    // These five values are common to both kinds of event; the lines after the loop check what
    // only one of them carries.
    for (const auto& [name, data] : sent)
        for (const auto& e : expected) EXPECT_EQ(data.value(e.key, ""), e.value) << name << " " << e.key;
    EXPECT_FALSE(page.value("ZelvoEventStartTime", "").empty());
    EXPECT_FALSE(page.contains("ZelvoEventOperation"));
    EXPECT_FALSE(bookmark.contains("ZelvoEventTotalPages"));
    // The bookmark belongs to the page now shown, 5, while the page event names the one left
    // behind, 4.
    EXPECT_EQ(bookmark.value("ZelvoEventCurrentPage", 0), 5);
}

TEST_F(ReaderActionsTest, MissingDocumentValuesAndAnUnknownArticleLeaveTheirKeysOut) {
    // Item 9999 is not in the content and its info has no category, so its id is all there is to
    // report.
    open(pdf(2), Json{{"item_id", "9999"}});
    tapMark();
    const auto sent = events(1);
    ASSERT_EQ(sent.size(), 1u);
    const Json& data = sent[0].second;
    EXPECT_EQ(data.value("ZelvoEventArticleId", ""), "9999");
    // The keys must be absent, not present with an empty text, which is why contains() is used
    // here.
    for (const char* key : {"ZelvoEventCategoryId", "ZelvoEventCategoryTitle", "ZelvoEventArticleTitle"})
        EXPECT_FALSE(data.contains(key)) << key;
}

TEST_F(ReaderActionsTest, ShareHandsThePageShareDataWithANewIdToTheShareSheet) {
    Json info = kArticle;
    info["shareParams"] = {{"shareLink", "https://example.org/a/5001"}, {"shareSubject", "Report"}};
    open(pdf(2), info);
    auto& bar = *viewer->mainToolbar();
    std::set<std::string> ids;
    // Two taps with the same data: a set of two ids at the end shows that each tap made a new one,
    // and the check for an empty entry rules out a missing id.
    for (int tap = 0; tap < 2; ++tap) {
        viewer->tappedInToolbarShareButton(bar, bar.shareButton());
        loop->drain();
        const Json share = root->shareDict();
        EXPECT_EQ(share.value("shareLink", ""), "https://example.org/a/5001");
        EXPECT_EQ(share.value("shareSubject", ""), "Report");
        ids.insert(share["CustomParamEvents"].value("ZelvoShareGUID", ""));
        EXPECT_NE(platform::ShareSheet::topSheet(), nullptr);
        // The sheet is closed before the next tap, so the sheet found then is the one that tap
        // opened.
        if (auto sheet = platform::ShareSheet::topSheet()) sheet->cancel();
        loop->drain();
    }
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids.count(""), 0u);

    // Without share parameters the document is shared: its article's title (else its file's
    // name) and its web address when the page gave one; the page's own values are kept.
    const struct {
        const char* name;
        Json info;
        std::string text, link;
    } cases[] = {
        {"title and address", Json{{"item_title", "Harbour report"}, {"pdfUrl", "https://example.org/report.pdf"}},
         "Harbour report", "https://example.org/report.pdf"},
        {"the file alone", Json::object(), viewer->document()->fileName(), ""},
        {"the page's own text", Json{{"item_title", "T"}, {"shareParams", {{"shareMesg", "Read this"}}}}, "Read this", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This replaces the whole info, including the address open() had put in. That is why the
        // last two cases expect no link.
        viewer->setPdfInfoDict(c.info);
        viewer->tappedInToolbarShareButton(bar, bar.shareButton());
        const Json share = root->shareDict();
        EXPECT_EQ(share.value("shareMesg", ""), c.text);
        // value() gives "" both for a missing link and for an empty one, so this check accepts
        // either.
        EXPECT_EQ(share.value("shareLink", ""), c.link);
        if (auto sheet = platform::ShareSheet::topSheet()) sheet->cancel();
        loop->drain();
    }
}

TEST_F(ReaderActionsTest, ShareDataFromThePagesProviderScript) {
    Json info = kArticle;
    info["shareParamsProvider"] = "pdfShareData";
    open(pdf(2), info);
    // The answer is tied to the exact script text: the provider's name becomes a call on oTmpl
    // with empty brackets.
    root->page->setScriptAnswer(
        "oTmpl.pdfShareData()",
        R"({"title":"Annual Report","emShareMesg":"Read it","fileUrl":"https://example.org/r.pdf?v=2","shortenURL":true})");
    const auto share = viewer->populateShareInfofmation();
    // Asserted because the optional is dereferenced from here on.
    ASSERT_TRUE(share.has_value());
    // The title stands in for the missing subject and text; the link asks to be shortened.
    for (const std::string* key : {&kFbShareMessage, &kTwShareMessage, &kShareTextMessage, &kShareSubject})
        EXPECT_EQ(share->value(*key, ""), "Annual Report") << *key;
    // The script gave the mail text itself, so the title does not replace it.
    EXPECT_EQ(share->value(kEmailShareMessage, ""), "Read it");
    // The file's address already has a query, "?v=2", so the wish to shorten it is joined with "&"
    // and not a second "?".
    for (const std::string* key : {&kEmailShareURLLink, &kTwShareURLLink, &kFbShareURLLink, &kShareURLLink})
        EXPECT_EQ(share->value(*key, ""), "https://example.org/r.pdf?v=2&shortenURL=true") << *key;
    // A side effect besides the returned data: the address is also left with the app delegate.
    EXPECT_EQ(ZVUtilities::getAppDelegate().airDropShareUrl(), "https://example.org/r.pdf?v=2&shortenURL=true");
    EXPECT_FALSE((*share)["CustomParamEvents"].value("ZelvoShareGUID", "").empty());
    EXPECT_EQ(share->value("arrowDirection", ""), "bottom");

    // No answer, an answer that is not JSON, or a provider name that is not a plain name: nothing.
    root->page->setScriptAnswer("oTmpl.pdfShareData()", "<html>");
    EXPECT_FALSE(viewer->populateShareInfofmation().has_value());
    info["shareParamsProvider"] = "x();alert(1)//";
    // The viewer was given its own info on opening, so a change to this local copy counts only
    // once it is set again.
    viewer->setPdfInfoDict(info);
    EXPECT_FALSE(viewer->populateShareInfofmation().has_value());
}

TEST_F(ReaderActionsTest, PrintSendsTheFileItselfUnderItsNameOnBothSides) {
    const std::string path = pdf(3, "Annual Report.pdf");
    open(path);
    auto& bar = *viewer->mainToolbar();
    platform::Button button(Rect(700, 0, 44, 44));
    viewer->tappedInToolbarPrintButton(bar, button);
    // The controller is kept in a local so that its state can still be asked after the job has
    // been sent.
    auto controller = viewer->printInteraction();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->isPresented());
    EXPECT_TRUE(controller->showsPageRange);
    // Stands for the user choosing pages 2 to 3 and a printer in the panel; printing also closes
    // the panel.
    ASSERT_TRUE(controller->print({{2, 3}}, "Office"));
    const auto jobs = platform::PrintInteractionController::printedJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].filePath, path);
    EXPECT_EQ(jobs[0].jobName, "Annual Report.pdf");
    EXPECT_EQ(jobs[0].duplex, platform::PrintInfoDuplex::LongEdge);
    EXPECT_EQ(jobs[0].outputType, platform::PrintInfoOutputType::General);
    EXPECT_EQ(jobs[0].printer, "Office");
    EXPECT_EQ(jobs[0].pageRanges, (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_FALSE(controller->isPresented());

    // A bookmark tap closes a shown panel: nothing is printed.
    EXPECT_TRUE(viewer->printCommand());
    tapMark();
    EXPECT_FALSE(controller->isPresented());
    // Still the single job from before.
    EXPECT_EQ(platform::PrintInteractionController::printedJobs().size(), 1u);
}

TEST_F(ReaderActionsTest, AFileThatIsNoLongerAPdfIsNotPrinted) {
    const std::string path = pdf(2);
    // Opened while the file is still a PDF and overwritten afterwards, so the check has to look at
    // the file when printing starts. The stream is a temporary, so its text is on disk before the
    // print command runs.
    open(path);
    { std::ofstream(path, std::ios::trunc) << "<html>gone</html>"; }
    platform::LogCapture log;
    EXPECT_FALSE(viewer->printCommand());
    EXPECT_TRUE(log.contains("cannot be printed"));
    EXPECT_TRUE(platform::PrintInteractionController::printedJobs().empty());
}

TEST_F(ReaderActionsTest, ExportHandsTheFileToTheProgramTheUserPicks) {
    const std::string path = pdf(2);
    open(path);
    auto& bar = *viewer->mainToolbar();
    platform::Button button(Rect(600, 0, 44, 44));
    viewer->tappedInToolbarExportButton(bar, button);
    // This local keeps the menu alive through the pick, during which the viewer gives up its own
    // hold on it.
    auto menu = viewer->documentInteraction();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isMenuVisible());
    // Stands for the user picking a program in the menu.
    ASSERT_TRUE(menu->handedToApplication("org.example.Viewer.desktop"));
    const auto handed = platform::DocumentInteractionController::handedFiles();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].filePath, path);
    EXPECT_EQ(handed[0].application, "org.example.Viewer.desktop");
    // The menu is gone and the viewer let go of it.
    EXPECT_EQ(viewer->documentInteraction(), nullptr);

    // Dismissed without a pick: nothing handed over.
    viewer->tappedInToolbarExportButton(bar, button);
    ASSERT_NE(viewer->documentInteraction(), nullptr);
    viewer->documentInteraction()->dismissMenuAnimated(true);
    // A dismissal must also make the viewer let go, just as a pick does.
    EXPECT_EQ(viewer->documentInteraction(), nullptr);
    // The one file is from the first menu.
    EXPECT_EQ(platform::DocumentInteractionController::handedFiles().size(), 1u);
}

TEST_F(ReaderActionsTest, MailAttachesFilesBelowFifteenMebibytesOnly) {
    const struct {
        std::uint64_t size;
        bool mailed;
    } cases[] = {{ReaderViewController::kMaximumMailFileSize, false},
                 {ReaderViewController::kMaximumMailFileSize - 1, true},
                 {0, true}};  // 0: the file as written
    for (const auto& c : cases) {
        // The size is part of the name, so each case has a file of its own.
        const std::string path = pdf(1, "mail-" + std::to_string(c.size) + ".pdf");
        // Padding after the end of the file keeps it a readable PDF of the size wanted.
        if (c.size > 0) std::filesystem::resize_file(path, c.size);
        // Opened after the file has been padded, so viewer and document see the final size.
        open(path);
        auto& bar = *viewer->mainToolbar();
        viewer->tappedInToolbarEmailButton(bar, bar.markButton());
        auto composer = platform::MailComposer::topComposer();
        // When the file is too large no composer comes up at all.
        EXPECT_EQ(composer != nullptr, c.mailed) << c.size;
        if (composer) {
            const auto& message = composer->message();
            EXPECT_EQ(message.subject, viewer->document()->fileName());
            ASSERT_EQ(message.attachments.size(), 1u);
            EXPECT_EQ(message.attachments[0].mimeType, "application/pdf");
            EXPECT_EQ(message.attachments[0].fileName, viewer->document()->fileName());
            // Compared with the size on disk, so the attachment must be the whole file, padding
            // included.
            EXPECT_EQ(message.attachments[0].data.size(), std::filesystem::file_size(path));
            // The small one is kept in the outbox; the large one is only looked at.
            if (c.size == 0) {
                EXPECT_TRUE(composer->keep());
                EXPECT_TRUE(std::filesystem::exists(composer->filedPath()));
            } else {
                EXPECT_TRUE(composer->cancel());
            }
        }
        // Takes this case's viewer off the stack before the next one opens its own.
        nav->popViewControllerAnimated(false);
        loop->drain();
    }
}

}  // namespace
