// Bringing one document on screen: the pdf command (left for the next article screen, fetched
// off the main thread, stored only when complete), the viewer of each kind, the previewer and its
// display copy, the page-to-PDF converter, and the in-app banner with its taps.

#include "templates/screen/screen_fixture.h"

#include "support/SamplePublication.h"

#include "core/NSString+MD5Addition.h"
#include "core/ZVLocalizedString.h"
#include "documents/ZLDocumentManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "appshell/ZVMainWindow.h"
#include "engagement/InAppBrowserController.h"
#include "media/ALThumbsViewController.h"
#include "media/ZVVideoPlayer.h"
#include "pdfreader/PDFDocument.h"
#include "pdfreader/QLViewController.h"
#include "platform/AudioPlayer.h"
#include "platform/FileUtil.h"
#include "platform/MoviePlayer.h"
#include "platform/Reachability.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ToastView.h"
#include "platform/ui/Window.h"
#include "screens/NDHTMLtoPDF.h"
#include "screens/ZVScreenFactory.h"

#include <filesystem>

namespace {

using platform::Json;
namespace fs = std::filesystem;

// A missing digest becomes an empty string, so the tests can join paths without checking each
// time.
std::string md5(const std::string& text) { return stringFromMD5(text).value_or(""); }

// Fixture for one running sample server, one visible window and one article screen on top of the
// navigation stack. The tests compare the top screen with that article screen to tell whether a
// viewer opened, so a test that opens several viewers in turn pops each pushed one before the
// next.
class DocumentViewersTest : public ScreenTest {
protected:
    // The order matters: the base class sets up first, the server must answer before the article
    // address can be built from its domain, and the window must be visible before the article
    // screen is pushed. A server that fails to start ends the setup here instead of failing later
    // in every test body.
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        // A shown window, so that screens appear and disappear as they do for the person.
        window = std::make_shared<ZVMainWindow>(platform::Rect(0, 0, 768, 1024));
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        app().setWindow(window);
        // The loop is drained after the push so that the article's own loading is over before a
        // test starts counting requests, alerts or screens.
        top = push("ArticlePage", server->domainURL() + "article/40374/101");
        loop->drain();
        folder = ZLDocumentManager::documentFolderPath();
    }
    // The window is taken from the application before the base class tears down, and the server
    // stops last, so it can still answer while the screens go away.
    void TearDown() override {
        app().setWindow(nullptr);
        ScreenTest::TearDown();
        server->stop();
    }
    std::string documentURL(const std::string& name) const { return server->domainURL() + "documents/40374/" + name; }
    // Stores a document as the download manager does.
    std::string store(const std::string& url, const std::string& name, const std::string& bytes) {
        platform::createDirectories(folder);
        // The stored name is the digest of the address, the marker _@$#_ and the plain file name.
        // For r.pdf it reads digest_@$#_r.pdf. The tests build their expected paths by the same
        // pattern, so a change of the marker or of the order has to be made in all of them.
        const std::string path = folder + "/" + md5(url) + "_@$#_" + name;
        EXPECT_TRUE(platform::writeFileAtomically(path, bytes));
        return path;
    }
    // Builds a manager whose record is filled in already, so a test can open a document without
    // running the pdf command first. Only the path, the kind and the sharing flag are set; a test
    // that needs an address, as the browser kind does, sets it afterwards.
    std::shared_ptr<ZLDocumentManager> managerFor(const std::string& filePath, long long kind, bool hideShare = false) {
        auto manager = std::make_shared<ZLDocumentManager>();
        manager->docInfo = std::make_shared<ZLDocument>();
        manager->docInfo->filePath = filePath;
        manager->docInfo->viewerType = kind;
        manager->docInfo->hideShare = hideShare;
        return manager;
    }
    // A plain pointer that owns nothing: it is meant for comparing with top.get() or for a cast,
    // and must not be used after the screen has been popped.
    platform::ViewController* topScreen() const { return nav->topViewController(); }

    std::unique_ptr<sampleserver::SampleServer> server;
    std::shared_ptr<ZVMainWindow> window;
    std::shared_ptr<TestScreen> top;
    std::string folder;
    platform::LogCapture log;
};

// ---- the pdf command ----------------------------------------------------------------------------------

TEST_F(DocumentViewersTest, PdfCommandFetchesOnlyACompleteAnswerAndLeavesItForTheArticleScreen) {
    // The defaults outlive one pass of the loop below, so both keys are removed at the start of
    // each case; otherwise a value left by a stored case would make the next failing case look
    // stored.
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // An article screen is completing its redirect: it shows what was stored.
    app().setIsAppsUrlFinishRedirect(true);
    // When neither status nor body is set, no special route is added and the sample server answers
    // by itself: with the document if it has it, else with a failure. The flag stored is the one
    // expectation from which the file, openPDF and PDFFilePath checks are all derived.
    struct Case {
        const char* name;
        std::optional<int> status;
        bool stored;
        std::optional<std::string> body{};  // answered with status 200 (or `status`)
        std::string contentType = "text/html";
        bool keepFolder = false;            // a second request after the previous case
    };
    const Case cases[] = {{"annual-report.pdf", std::nullopt, true},
                          {"missing.pdf", std::nullopt, false},
                          {"annual-report.pdf", 500, false, "<html>oops</html>"},
                          // Answers of status 200 that are not the document, each followed by a
                          // request the server answers well: that one fetches and keeps it.
                          {"annual-report.pdf", std::nullopt, false, "", "application/pdf"},
                          {"annual-report.pdf", std::nullopt, true, std::nullopt, "", true},
                          {"annual-report.pdf", std::nullopt, false, "<!DOCTYPE html><p>Sign in</p>", "application/pdf"},
                          {"annual-report.pdf", std::nullopt, true, std::nullopt, "", true},
                          {"harbour-map.jpg", std::nullopt, false, "{\"error\":\"not found\"}", "image/jpeg"},
                          {"harbour-map.jpg", std::nullopt, true, std::nullopt, "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.status ? " status " + std::to_string(*c.status) : "") +
                     (c.body ? " body '" + *c.body + "'" : "") + (c.keepFolder ? " again" : ""));
        defaults.removeObjectForKey("openPDF");
        defaults.removeObjectForKey("PDFFilePath");
        // The repeated cases keep the folder on purpose: they run with whatever the refused answer
        // left behind, and so show that such leftovers neither count as a held document nor block
        // a new fetch.
        if (!c.keepFolder) platform::removePath(folder);
        // The special answer is good for one request only. The repeated request for the same
        // document in the next case therefore reaches the normal answer of the server.
        if (c.status || c.body)
            server->addRouteKnob({.method = "GET", .path = "/6.0/documents/40374/" + std::string(c.name), .status = c.status,
                                  .body = c.body, .contentType = c.contentType, .times = 1});
        const std::string url = documentURL(c.name);
        auto manager = std::make_shared<ZLDocumentManager>();
        manager->processPDFRequest(ZLPageRequest(platform::UrlRequest::withString("http://appsurl/pdf?pdfLink=" + url), nullptr));
        const std::string expected = folder + "/" + md5(url) + "_@$#_" + c.name;
        // Nothing blocks: the fetch runs off the main thread after 0.2 s.
        EXPECT_FALSE(platform::fileExists(expected));
        // The directory named after the digest exists as soon as the command returns, before the
        // fetch has begun; the document itself appears beside it under the longer name, not inside
        // it.
        EXPECT_TRUE(platform::isDirectory(folder + "/" + md5(url)));
        // The manager lets go of its record when the fetch is over, whether it succeeded or not,
        // so an empty record is the one end signal that fits all cases. Checking the file first
        // would not do, because in the failing cases it never appears.
        ASSERT_TRUE(loop->runUntil([&] { return !manager->docInfo; }, 30));
        EXPECT_EQ(platform::isRegularFile(expected), c.stored);
        EXPECT_EQ(defaults.boolForKey("openPDF"), c.stored);
        // The path is recorded together with the flag or not at all. A missing value reads as the
        // empty string here, which is what the failing cases expect.
        EXPECT_EQ(defaults.stringForKey("PDFFilePath").value_or(""), c.stored ? expected : "");
        // No viewer opens now.
        EXPECT_EQ(topScreen(), top.get());
    }
    // Set back because this flag decides whether a finished document is left for the article
    // screen or shown at once.
    app().setIsAppsUrlFinishRedirect(false);
}

TEST_F(DocumentViewersTest, AFetchedPdfOpensInItsViewerWhenNoArticleScreenWaitsForIt) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    std::vector<std::pair<std::string, Json>> readerOpened;
    // The reader is replaced by an empty screen, and the path and the information handed to it are
    // noted down. The lambda refers to a local list, so it may only be called while this test is
    // running.
    ZVScreenFactory::setReaderMaker([&](const ZVScreenFactory::ReaderRequest& request, platform::Error*) {
        readerOpened.push_back({request.filePath, request.pdfInfo});
        return std::make_shared<platform::ViewController>();
    });
    const std::string url = documentURL("annual-report.pdf");
    const std::string expected = folder + "/" + md5(url) + "_@$#_annual-report.pdf";
    struct Case {
        const char* viewer;
        const char* shownBy;
    };
    // The two cases differ only in what follows the address in the command. With viewer=pdfviewer
    // the reader opens and artId=7 arrives as item_id "7"; without a viewer the previewer takes
    // the file. The extra parameters are not part of the address, so the expected file name is the
    // same for both.
    for (const Case& c : {Case{"&viewer=pdfviewer&artId=7", "reader"}, Case{"", "QLPreviewController"}}) {
        SCOPED_TRACE(c.shownBy);
        readerOpened.clear();
        // Without this the second case would find the file of the first one and open it without a
        // fetch, which is a different path through the manager.
        platform::removePath(folder);
        auto manager = std::make_shared<ZLDocumentManager>();
        // The redirect that ran the command parked nothing: the fetch was still under way.
        manager->processPDFRequest(ZLPageRequest(platform::UrlRequest::withString("http://appsurl/pdf?pdfLink=" + url + c.viewer), nullptr));
        // The fetch ends off the main thread, so the test waits for the screen to change rather
        // than for a fixed time.
        ASSERT_TRUE(loop->runUntil([&] { return topScreen() != top.get(); }, 30));
        EXPECT_TRUE(platform::isRegularFile(expected));
        // Shown now, so no later article screen shows it again.
        EXPECT_FALSE(defaults.boolForKey("openPDF"));
        EXPECT_FALSE(defaults.stringForKey("PDFFilePath"));
        if (std::string(c.shownBy) == "reader") {
            ASSERT_EQ(readerOpened.size(), 1u);
            EXPECT_EQ(readerOpened[0].first, expected);
            EXPECT_EQ(platform::textForKey(readerOpened[0].second, "item_id"), "7");
            // The reader was given the path and needs the manager no longer, so the record is
            // dropped. The previewer in the other branch still reads its file through the manager,
            // so there the record has to stay.
            EXPECT_FALSE(manager->docInfo);
        } else {
            EXPECT_TRUE(readerOpened.empty());
            EXPECT_EQ(topScreen()->className(), c.shownBy);
            ASSERT_TRUE(manager->docInfo) << "the previewer keeps its document";
        }
        // Back to the article screen, since the wait in the next case ends as soon as the top
        // screen is something else.
        nav->popViewControllerAnimated(false);
        loop->drain();
    }
}

TEST_F(DocumentViewersTest, AHeldPdfOpensAgainOnlineAndOfflineUnlessAnArticleScreenWaitsForIt) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    std::vector<std::string> readerOpened;
    ZVScreenFactory::setReaderMaker([&](const ZVScreenFactory::ReaderRequest& request, platform::Error*) {
        readerOpened.push_back(request.filePath);
        return std::make_shared<platform::ViewController>();
    });
    const std::string url = documentURL("annual-report.pdf");
    // The file is put in place before any command runs, under the name the command will work out
    // from the same address. That is what makes it count as held.
    const std::string held = store(url, "annual-report.pdf", "%PDF-1.4\n%%EOF\n");
    const std::string command = "http://appsurl/pdf?viewer=pdfviewer&pdfLink=" + url;
    struct Case {
        bool online;
        bool articleWaits;
    };
    // The four combinations show that being online makes no difference for a held document; only a
    // waiting article screen decides between showing it and recording it.
    for (const Case& c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.online ? "online" : "offline") + (c.articleWaits ? ", article screen waits" : ""));
        readerOpened.clear();
        // Both the network status and the application's own flag are set, because the case before
        // may have left them offline.
        if (c.online) {
            platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
            app().setIsReachable(true);
        } else {
            setOffline();
        }
        app().setIsAppsUrlFinishRedirect(c.articleWaits);
        // Opened twice in a row: the second tap finds the same document held.
        for (int tap = 0; tap < 2; ++tap) {
            // Each tap gets a new manager, so the only things the two taps share are the stored
            // file and the defaults.
            auto manager = std::make_shared<ZLDocumentManager>();
            manager->processPDFRequest(ZLPageRequest(platform::UrlRequest::withString(command), nullptr));
            // One second is well past the 0.2 s after which a fetch would start, so a fetch begun
            // by mistake would show up in the server's request list below.
            loop->advance(1);
            loop->drain();
            if (c.articleWaits) {
                EXPECT_TRUE(readerOpened.empty());
                EXPECT_EQ(topScreen(), top.get());
                // The path is only recorded, and the second tap records the same one again. These
                // are the two values an article screen reads once its redirect is complete.
                EXPECT_TRUE(defaults.boolForKey("openPDF"));
                EXPECT_EQ(defaults.stringForKey("PDFFilePath").value_or(""), held);
            } else {
                ASSERT_EQ(readerOpened.size(), 1u) << "tap " << tap;
                EXPECT_EQ(readerOpened[0], held);
                EXPECT_NE(topScreen(), top.get());
                // Shown now, so no later article screen shows it again.
                EXPECT_FALSE(defaults.boolForKey("openPDF"));
                EXPECT_FALSE(defaults.stringForKey("PDFFilePath"));
                nav->popViewControllerAnimated(false);
                loop->drain();
                readerOpened.clear();
            }
        }
        EXPECT_FALSE(std::any_of(server->requests().begin(), server->requests().end(),
                                 [](const auto& r) { return r.path.find("annual-report") != std::string::npos; }))
            << "a held document is not fetched again";
        // The cases with a waiting article screen leave both keys set, so they are cleared before
        // the next case checks that they are absent.
        defaults.removeObjectForKey("openPDF");
        defaults.removeObjectForKey("PDFFilePath");
    }
    app().setIsAppsUrlFinishRedirect(false);
}

TEST_F(DocumentViewersTest, PdfCommandNamesTheFileAfterAPlainLastComponentAndSkipsWhatItCannotName) {
    struct Case {
        std::string link;       // escaped as a page sends it
        std::string address;    // what the digest is taken of
        std::string storedName;
    };
    const std::string base = "http://example.test/docs/";
    // Worked through for the first link: %253A becomes %3A and then a colon, and
    // report%2520one.pdf becomes report%20one.pdf and then "report one.pdf". The other two end in
    // ".." and in a name with a backslash (%255C, %5C, \), neither of which is a plain file name,
    // so the digest of the address takes the place of the name.
    const Case cases[] = {
        // Unescaped twice: the digest is of the address without escapes.
        {"http%253A%252F%252Fexample.test%252Fdocs%252Freport%2520one.pdf", base + "report one.pdf", "report one.pdf"},
        {base + "..", base + "..", md5(base + "..")},
        {base + "a%255Cb.pdf", base + "a\\b.pdf", md5(base + "a\\b.pdf")},
    };
    // An article screen is completing its redirect, so a document stored already is only recorded.
    app().setIsAppsUrlFinishRedirect(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        auto manager = std::make_shared<ZLDocumentManager>();
        // Stored beforehand under the expected name: the command finds the file only if it arrives
        // at exactly the same digest and name, and nothing has to be fetched from the example
        // address.
        const std::string path = store(c.address, c.storedName, "%PDF-1.4 x\n%%EOF\n");
        manager->processPDFRequest(ZLPageRequest(platform::UrlRequest::withString("http://appsurl/pdf?pdfLink=" + c.link), nullptr));
        // The record is checked straight after the command, without running the loop, because a
        // held document is dealt with at once. It also stays filled in here, since no viewer has
        // taken it over.
        ASSERT_TRUE(manager->docInfo);
        EXPECT_EQ(manager->docInfo->urlString, c.address);
        EXPECT_EQ(manager->docInfo->filePath, path);
        EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey("PDFFilePath").value_or(""), path);
        // Without a viewer the previewer shows it; without a name the record name is the digest.
        EXPECT_EQ(manager->docInfo->viewerType, ZLViewerTypeDocument);
        EXPECT_EQ(manager->docInfo->name, md5(c.address));
    }
    app().setIsAppsUrlFinishRedirect(false);
    // A command with a name but no pdfLink has no address to digest, so it stops before a record
    // is made and only leaves a line in the log.
    auto manager = std::make_shared<ZLDocumentManager>();
    manager->processPDFRequest(ZLPageRequest(platform::UrlRequest::withString("http://appsurl/pdf?name=x"), nullptr));
    EXPECT_FALSE(manager->docInfo);
    EXPECT_TRUE(log.contains("---> no pdfLink url..."));
}

TEST_F(DocumentViewersTest, OfflinePdfCommandFetchesNothing) {
    setOffline();
    auto manager = std::make_shared<ZLDocumentManager>();
    manager->processPDFRequest(ZLPageRequest(platform::UrlRequest::withString("http://appsurl/pdf?pdfLink=" + documentURL("annual-report.pdf")), nullptr));
    // Time is moved past the 0.2 s delay of a fetch, so that the absence of a request means that
    // none was planned and not that it is still to come.
    loop->advance(1);
    loop->drain();
    EXPECT_FALSE(manager->docInfo);
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey("openPDF"));
    // Only paths containing "documents" count, so requests made for the article page itself do not
    // disturb the check.
    EXPECT_TRUE(server->requests().empty() || std::none_of(server->requests().begin(), server->requests().end(),
                                                            [](const auto& r) { return r.path.find("documents") != std::string::npos; }));
}

// ---- viewer kinds --------------------------------------------------------------------------------------

TEST_F(DocumentViewersTest, EachViewerKindOpensItsViewer) {
    // One stored file serves all the kinds, even sound, picture and video: which viewer opens
    // follows from the kind in the record and not from the name or the bytes.
    const std::string pdf = store("http://example.test/r.pdf", "r.pdf", "%PDF-1.4\n%%EOF\n");
    std::vector<std::string> readerFiles;
    ZVScreenFactory::setReaderMaker([&](const ZVScreenFactory::ReaderRequest& request, platform::Error*) {
        readerFiles.push_back(request.filePath);
        auto screen = std::make_shared<platform::ViewController>();
        return screen;
    });

    managerFor(pdf, ZLViewerTypePDF)->openDocument();
    EXPECT_EQ(readerFiles, std::vector<std::string>{pdf});
    // The stack held two screens before, with the article screen on top, so three means that
    // exactly one reader was pushed.
    EXPECT_EQ(nav->viewControllers().size(), 3u);
    nav->popViewControllerAnimated(false);

    // This manager is kept in a variable because its record is looked at after opening. For the
    // reader above a temporary one is enough.
    auto previewing = managerFor(pdf, ZLViewerTypeDocument);
    previewing->openDocument();
    EXPECT_EQ(topScreen()->className(), "QLPreviewController");
    ASSERT_TRUE(previewing->docInfo) << "the previewer keeps its document";
    nav->popViewControllerAnimated(false);

    managerFor(pdf, ZLViewerTypeAudio)->openDocument();
    EXPECT_EQ(platform::AudioPlayer::recordedFiles(), std::vector<std::string>{pdf});
    // Nothing here holds the manager any longer, so the player has to be kept alive elsewhere
    // until the sound ends. The end arrives through the loop, which is why the count drops to zero
    // only after the drain.
    EXPECT_EQ(platform::AudioPlayer::livePlayerCount(), 1u) << "alive until it ends";
    loop->drain();
    EXPECT_EQ(platform::AudioPlayer::livePlayerCount(), 0u);

    managerFor(pdf, ZLViewerTypePhoto)->openDocument();
    auto* gallery = dynamic_cast<ALThumbsViewController*>(topScreen());
    ASSERT_NE(gallery, nullptr) << "a picture opens as a gallery of one photo";
    ASSERT_EQ(gallery->imagePathArray.size(), 1u);
    // The gallery expects a file address and not a bare path. Searching backwards from position 0
    // can match only at the start, so this checks the prefix.
    EXPECT_EQ(gallery->imagePathArray[0]["FilePath"].get<std::string>().rfind("file://", 0), 0u);
    EXPECT_FALSE(gallery->needToShowTopToolbar) << "no configuration: the close button serves";
    nav->popViewControllerAnimated(false);
    managerFor(pdf, ZLViewerTypeVideo)->openDocument();
    // The video player is presented over the navigation controller and not pushed onto it, so it
    // is looked for there and does not need to be popped.
    auto* player = dynamic_cast<ZVVideoPlayer*>(nav->presentedViewController());
    ASSERT_NE(player, nullptr) << "a video plays full screen";
    EXPECT_EQ(player->moviePlayer()->contentURL(), platform::Url::fileUrlWithPath(pdf).absoluteString());
    loop->drain();
    EXPECT_EQ(nav->presentedViewController(), nullptr) << "closed at the movie's end";

    auto browsing = managerFor(pdf, ZLViewerTypeBrowser);
    // The browser shows the address and not the stored file, so the address has to be added to
    // what managerFor filled in.
    browsing->docInfo->urlString = "https://example.test/page";
    browsing->openDocument();
    EXPECT_TRUE(dynamic_cast<InAppBrowserController*>(topScreen()));
    EXPECT_FALSE(browsing->docInfo);
}

TEST_F(DocumentViewersTest, AFileTheReaderRefusesGetsTheErrorAlertAndAReason) {
    const std::string notPdf = store("http://example.test/n.pdf", "n.pdf", "<html>an error page</html>");
    // The reader refuses a file by returning no screen and filling in the error. The manager must
    // check for the missing screen before it pushes anything.
    ZVScreenFactory::setReaderMaker([](const ZVScreenFactory::ReaderRequest&, platform::Error* error) {
        *error = platform::Error("ZVPDFErrorDomain", 1, {{"NSLocalizedDescription", "not a PDF"}});
        return std::shared_ptr<platform::ViewController>();
    });
    managerFor(notPdf, ZLViewerTypePDF)->openDocument();
    EXPECT_EQ(topScreen(), top.get()) << "no empty viewer";
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_TRUE(log.contains("does not open in the reader: not a PDF"));
    // The alert is dismissed because each pass below expects exactly one visible alert, its own.
    platform::AlertView::visibleAlerts().front()->dismissWithClickedButtonIndex(0, false);

    // A file that came whole but does not open was downloaded: the alert says what is wrong with it.
    const struct {
        long code;
        const char* titleKey;
    } refusals[] = {
        {ReaderPDFErrorLocked, "DocumentLockedTitle"},
        {ReaderPDFErrorDamaged, "DocumentDamagedTitle"},
        {ReaderPDFErrorUnreadable, "Invalid_Url"},
    };
    // Each code of the reader's own error domain leads to its own title. The error above came from
    // another domain and is checked only for an alert and a logged reason.
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.titleKey);
        ZVScreenFactory::setReaderMaker([&](const ZVScreenFactory::ReaderRequest&, platform::Error* error) {
            *error = platform::Error(kReaderPDFErrorDomain, refusal.code, {{"NSLocalizedDescription", "no"}});
            return std::shared_ptr<platform::ViewController>();
        });
        managerFor(notPdf, ZLViewerTypePDF)->openDocument();
        ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
        const auto alert = platform::AlertView::visibleAlerts().front();
        EXPECT_EQ(alert->title(), ZVLocalizedString(refusal.titleKey));
        // A locked or damaged file did arrive, so the message must not speak of a failed download.
        // For the unreadable code only the title is checked.
        if (refusal.code != ReaderPDFErrorUnreadable) {
            EXPECT_EQ(alert->message().find(ZVLocalizedString("Document_Viewer_Download_Failure_msg")), std::string::npos)
                << alert->message();
        }
        alert->dismissWithClickedButtonIndex(0, false);
    }
}

// ---- previewer ----------------------------------------------------------------------------------------

TEST_F(DocumentViewersTest, PreviewerShowsAFreshCopyAndRemovesOnlyWhatItMade) {
    const std::string stored = store("http://example.test/notes.txt", "notes.txt", "new text");
    // An older file of the same name beside the stored one is never what shows.
    ASSERT_TRUE(platform::writeFileAtomically(folder + "/notes.txt", "old text"));
    auto manager = managerFor(stored, ZLViewerTypeDocument);
    manager->openDocInPreviewer(stored);
    auto* previewer = dynamic_cast<QLPreviewController*>(topScreen());
    ASSERT_TRUE(previewer);
    // Opening changes the record: its path now names the display copy and no longer the stored
    // file. The path is saved here because the record is gone once the previewer has been closed.
    const std::string copy = manager->docInfo->filePath;
    EXPECT_NE(copy, folder + "/notes.txt");
    // The copy gets the part behind the marker as its name, so digest_@$#_notes.txt is shown as
    // notes.txt.
    EXPECT_EQ(fs::path(copy).filename(), "notes.txt");
    EXPECT_EQ(*platform::readFile(copy), "new text");
    auto* text = dynamic_cast<platform::TextView*>(previewer->contentView());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "new text");
    EXPECT_FALSE(text->isEditable());

    nav->popViewControllerAnimated(false);
    loop->drain();
    // The whole directory around the copy goes, so the copy must lie in one made just for it. The
    // stored file and the older notes.txt share the document folder and have to survive, which the
    // next checks confirm.
    EXPECT_FALSE(platform::fileExists(fs::path(copy).parent_path().string()));
    EXPECT_TRUE(platform::isRegularFile(stored));
    EXPECT_EQ(*platform::readFile(folder + "/notes.txt"), "old text");
    EXPECT_FALSE(manager->docInfo);

    // A generated PDF (no marker in its name) is not shown.
    manager->openDocInPreviewer(folder + "/notes.txt");
    EXPECT_EQ(topScreen(), top.get());
}

TEST_F(DocumentViewersTest, PreviewerShowsEachKindOfFile) {
    const std::string picture = zvtest::samplePublication().documents.at("harbour-map.jpg");
    struct Case {
        std::string name;
        std::string bytes;
        QLPreviewController::ItemKind kind;
    };
    // The extension alone does not decide: fake.jpg holds no picture and falls back to the plain
    // description. The text holds a proper two-byte é and a single byte FF, which is not valid
    // UTF-8 and must not stop the rest from showing.
    const Case cases[] = {
        {"map.jpg", picture, QLPreviewController::ItemKind::Picture},
        {"readme.txt", std::string("caf\xC3\xA9 \xFF end"), QLPreviewController::ItemKind::Text},
        {"budget.xlsx", std::string(1500, 'x'), QLPreviewController::ItemKind::Other},
        {"fake.jpg", "not a picture", QLPreviewController::ItemKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stored = store("http://example.test/" + c.name, c.name, c.bytes);
        auto manager = managerFor(stored, ZLViewerTypeDocument);
        manager->openDocInPreviewer(stored);
        auto* previewer = dynamic_cast<QLPreviewController*>(topScreen());
        ASSERT_TRUE(previewer);
        EXPECT_EQ(previewer->itemKind(), c.kind);
        platform::View* content = previewer->contentView();
        switch (c.kind) {
            case QLPreviewController::ItemKind::Picture:
                EXPECT_TRUE(dynamic_cast<platform::ImageView*>(content));
                break;
            case QLPreviewController::ItemKind::Text:
                // Bytes that are no UTF-8 show as the replacement character.
                EXPECT_EQ(dynamic_cast<platform::TextView*>(content)->text(), "caf\xC3\xA9 \xEF\xBF\xBD end");
                break;
            default: {
                // A file that cannot be shown is described by three labels in a fixed order, with
                // the name first and the size last. Other subviews, such as the button, are passed
                // over by the cast.
                std::vector<std::string> texts;
                for (const auto& sub : content->subviews())
                    if (auto* label = dynamic_cast<platform::Label*>(sub.get())) texts.push_back(label->text());
                ASSERT_EQ(texts.size(), 3u);
                EXPECT_EQ(texts[0], c.name);
                EXPECT_EQ(texts[2], QLPreviewController::sizeDescription(c.bytes.size()));
                auto* button = dynamic_cast<platform::Button*>(content->viewWithTag(QLPreviewController::kOpenWithButtonTag));
                ASSERT_TRUE(button);
                // A desktop with a program for the file: it is handed over (without one, told).
                auto opener = std::make_shared<platform::RecordingOutsideOpener>(std::set<std::string>{"file"});
                platform::Application::shared().setOutsideOpener(opener);
                button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
                // The opener that accepts files is in place only for this one tap. It is replaced
                // before the checks, so a failing check that leaves the test early cannot leave it
                // installed.
                platform::Application::shared().setOutsideOpener(std::make_shared<platform::RecordingOutsideOpener>());
                EXPECT_FALSE(opener->opened().empty()) << "not handed to the desktop";
                ASSERT_FALSE(platform::Application::shared().openedURLs().empty());
                // The record names the display copy by now, so the desktop is handed the copy with
                // its readable name and not the stored file with the digest in front.
                EXPECT_EQ(platform::Application::shared().openedURLs().back(), platform::Url::fileUrlWithPath(manager->docInfo->filePath).absoluteString());
            }
        }
        nav->popViewControllerAnimated(false);
        loop->drain();
    }
    // The extension is compared without regard to case, and an unknown one is shown in capitals
    // followed by "file". Sizes count in thousands: 3400000 bytes divided by 1000000 give 3.4 MB,
    // where division by 1048576 would give about 3.2.
    EXPECT_EQ(QLPreviewController::typeDescriptionForFile("a.DOCX"), "Word document");
    EXPECT_EQ(QLPreviewController::typeDescriptionForFile("a.abc"), "ABC file");
    EXPECT_EQ(QLPreviewController::sizeDescription(1), "1 byte");
    EXPECT_EQ(QLPreviewController::sizeDescription(3400000), "3.4 MB");
}

TEST_F(DocumentViewersTest, ADocumentNotToBeSharedOffersNoWayOut) {
    const std::string stored = store("http://example.test/plan.docx", "plan.docx", "PK office");
    auto manager = managerFor(stored, ZLViewerTypeDocument, /*hideShare=*/true);
    manager->openDocInPreviewer(stored);
    // The cast goes to the more specific class because the timer that removes the button, checked
    // below, belongs to it.
    auto* previewer = dynamic_cast<QLViewController*>(topScreen());
    ASSERT_TRUE(previewer);
    // A .docx file gets the plain description, which normally carries the "open with" button, so
    // its absence here is due to the sharing flag.
    EXPECT_FALSE(previewer->contentView()->viewWithTag(QLPreviewController::kOpenWithButtonTag));
    EXPECT_FALSE(previewer->webRequest());
    // The button the previewer adds while it loads is gone within a tenth of a second...
    loop->advance(0.1);
    EXPECT_TRUE(previewer->navigationItem().rightBarButtonItems.empty());
    // A button is put in by hand, as the previewer might do late in its loading, to show that the
    // timer repeats and does not fire just once.
    previewer->navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Action));
    loop->advance(0.1);
    EXPECT_TRUE(previewer->navigationItem().rightBarButtonItems.empty());
    // ... while the timer runs; five seconds after it appeared only layout passes remove it.
    loop->advance(5.1);
    // By now 0.1 + 0.1 + 5.1 = 5.3 seconds have passed since the screen appeared, which is beyond
    // the limit of five, so the timer has been let go.
    EXPECT_FALSE(previewer->rightBtnDisableTimer);
    previewer->navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Action));
    // Half a second is several times the interval at which the timer worked, so a button that is
    // still there proves that the timer has stopped. The layout pass called next then removes it.
    loop->advance(0.5);
    EXPECT_FALSE(previewer->navigationItem().rightBarButtonItems.empty());
    previewer->viewWillLayoutSubviews();
    EXPECT_TRUE(previewer->navigationItem().rightBarButtonItems.empty());
    EXPECT_TRUE(platform::Application::shared().openedURLs().empty());
}

// ---- page to PDF ---------------------------------------------------------------------------------------

// A web view whose page layout writes a small file, or fails to.
class PrintingWebView : public platform::HeadlessWebView {
public:
    // Both members are static because the converter makes its web view through the factory, and a
    // test has no view in hand to configure beforehand. They outlast a test, so the fixture resets
    // them in its setup.
    static inline bool writes = true;
    static inline std::vector<platform::WebView::PdfPageSetup> setups;

protected:
    // The completion is posted to the main loop and not called directly, so the converter is
    // answered after this method has returned, as with a real web view. In the failing case no
    // file is written at all and the completion carries an error.
    void printToPDFImpl(const PdfPageSetup& setup, const std::string& path,
                        std::function<void(const std::optional<platform::Error>&)> completion) override {
        setups.push_back(setup);
        std::optional<platform::Error> error;
        if (writes) platform::writeFileAtomically(path, "%PDF-1.4\n%%EOF\n");
        else error = platform::Error("test", 1);
        platform::MainLoop::main().post([completion, error] { completion(error); });
    }
};

// The fixture is itself the delegate of the converters and counts their reports, so a test can
// tell one report from none or from two.
class PageToPdfTest : public DocumentViewersTest, public NDHTMLtoPDFDelegate {
protected:
    void SetUp() override {
        DocumentViewersTest::SetUp();
        // The converted pages stand for the app's own pages, which may say they have finished.
        platform::WebView::setOwnPagePolicy([](const platform::Url&) { return true; });
        PrintingWebView::writes = true;
        PrintingWebView::setups.clear();
    }
    // The factory and the policy belong to the web view class and not to one view, so they are
    // cleared here or the next test would get printing views and a policy that accepts every page.
    void TearDown() override {
        platform::WebView::setFactory(nullptr);
        platform::WebView::setOwnPagePolicy(nullptr);
        DocumentViewersTest::TearDown();
    }
    // From this call on every new web view can print. Without it, or after the factory has been
    // set to null, a converter gets the default headless view, which reports that it cannot lay
    // out pages.
    void usePrintingWebViews() {
        platform::WebView::setFactory([](const platform::Rect& frame) {
            auto view = std::make_shared<PrintingWebView>();
            view->setFrame(frame);
            return std::static_pointer_cast<platform::WebView>(view);
        });
    }
    void HTMLtoPDFDidSucceed(NDHTMLtoPDF&) override { ++succeeded; }
    void HTMLtoPDFDidFail(NDHTMLtoPDF&) override { ++failed; }
    std::shared_ptr<NDHTMLtoPDF> convert(const std::string& path) {
        return NDHTMLtoPDF::createPDFWithURL(platform::Url("http://example.test/page"), path, this, {595, 842}, {10, 5, 10, 5});
    }
    // The cast holds because the printing view derives from the headless one and the default view
    // is headless too. It may be used only before the converter has reported, since the converter
    // gives up its web view then.
    platform::HeadlessWebView& page(NDHTMLtoPDF& converter) { return static_cast<platform::HeadlessWebView&>(*converter.webview); }

    int succeeded = 0;
    int failed = 0;
};

TEST_F(PageToPdfTest, PrintableAreaLiesInsideTheMargins) {
    NDHTMLtoPDF portrait(std::nullopt, "", nullptr, "/x.pdf", {595, 842}, {10, 5, 10, 5});
    EXPECT_EQ(portrait.paperRect(), platform::Rect(0, 0, 595, 842));
    // The margins start with the top and then the left, so the area begins at x 5 and y 10. Its
    // width is 595 - 5 - 5 = 585 and its height 842 - 10 - 10 = 822. In landscape the same margins
    // leave 842 - 10 = 832 by 595 - 20 = 575.
    EXPECT_EQ(portrait.printableRect(), platform::Rect(5, 10, 585, 822));
    NDHTMLtoPDF landscape(std::nullopt, "", nullptr, "/x.pdf", {842, 595}, {10, 5, 10, 5});
    EXPECT_EQ(landscape.printableRect(), platform::Rect(5, 10, 832, 575));
}

TEST_F(PageToPdfTest, OnlyThePagesFinishedSignalConvertsAndTheFileReplacesTheOldOneWhole) {
    usePrintingWebViews();
    const std::string path = home->path() + "/page.pdf";
    ASSERT_TRUE(platform::writeFileAtomically(path, "older"));
    auto converter = convert(path);
    // The view is kept to a single point but does sit in the window while the page loads; the end
    // of the test checks that it has been taken out again.
    EXPECT_EQ(converter->view().frame(), platform::Rect(0, 0, 1, 1));
    EXPECT_EQ(converter->view().superview(), static_cast<platform::View*>(window.get()));
    loop->drain();
    // The page's own "finished loading" and a finished address with a query do nothing.
    EXPECT_TRUE(page(*converter).simulatePageLoad("http://appsurl/finished?x=1"));
    loop->drain();
    EXPECT_EQ(succeeded + failed, 0);
    // The result tells whether the load was allowed to go on. The exact address is caught by the
    // converter as its signal and the load is cancelled, while the one with a query above passed
    // as an ordinary page.
    EXPECT_FALSE(page(*converter).simulatePageLoad("http://appsurl/finished"));
    loop->drain();
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(*platform::readFile(path), "%PDF-1.4\n%%EOF\n");
    // The new file is first written under the name with .partial added and takes the place of the
    // old one only when it is complete, so nothing may be left under that name.
    EXPECT_FALSE(platform::fileExists(path + ".partial"));
    ASSERT_EQ(PrintingWebView::setups.size(), 1u);
    EXPECT_EQ(PrintingWebView::setups[0].width, 595);
    EXPECT_EQ(PrintingWebView::setups[0].left, 5);
    EXPECT_FALSE(converter->webview);
    EXPECT_FALSE(converter->view().superview()) << "no view left in the window";
}

TEST_F(PageToPdfTest, EveryFailureReportsAndLeavesTheOldFile) {
    const std::string path = home->path() + "/page.pdf";
    ASSERT_TRUE(platform::writeFileAtomically(path, "older"));
    enum class Fault { LoadFails, NeverFinishes, HeadlessCannotPrint, WriteFails };
    for (Fault fault : {Fault::LoadFails, Fault::NeverFinishes, Fault::HeadlessCannotPrint, Fault::WriteFails}) {
        SCOPED_TRACE(static_cast<int>(fault));
        succeeded = failed = 0;
        // The default view is restored in each pass and replaced by a printing one except where
        // the missing ability to print is the fault under test. Both this and the writes switch
        // must be set before the converter is made and the page finishes.
        platform::WebView::setFactory(nullptr);
        if (fault != Fault::HeadlessCannotPrint) usePrintingWebViews();
        PrintingWebView::writes = fault != Fault::WriteFails;
        auto converter = convert(path);
        auto& web = page(*converter);
        loop->drain();
        if (fault == Fault::LoadFails) {
            // Loads normally finish by themselves in the headless view. With that turned off the
            // new load stays open, and so there is something left to fail.
            web.setFinishesLoadsAutomatically(false);
            web.loadRequest(platform::UrlRequest::withString("http://example.test/other"));
            web.failPendingLoad(platform::Error("NSURLErrorDomain", -1009));
        } else if (fault == Fault::NeverFinishes) {
            // The page never sends its signal, so only the converter's own time limit can end the
            // wait; one second more makes sure that it has passed.
            loop->advance(NDHTMLtoPDF::finishTimeLimit() + 1);
        } else {
            // The last two faults lie in the printing itself, so the page finishes properly and
            // the error comes from the view's answer.
            web.simulatePageLoad("http://appsurl/finished");
        }
        loop->drain();
        // Exactly one report is expected in each case. A second one, for example from a time limit
        // still running after a failed load, would reach a delegate that believes the work is
        // over.
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(succeeded, 0);
        EXPECT_TRUE(converter->failure);
        EXPECT_FALSE(converter->view().superview());
        EXPECT_EQ(*platform::readFile(path), "older");
        EXPECT_FALSE(platform::fileExists(path + ".partial"));
    }
}

TEST_F(PageToPdfTest, ScreenKeepsItsConverterUntilItReportsAndTheSpinnerGoes) {
    // A name with a path in it would place the file outside its directory, so it is not used. The
    // digest of the address serves as the file name as well as the directory name, as the expected
    // path below shows.
    top->setShareDict(Json{{"pdfFileName", "../escape"}});
    auto manager = std::make_shared<ZLDocumentManager>();
    const std::string address = "http://example.test/story";
    auto converter = manager->generatePdfForRequest(address);
    ASSERT_TRUE(converter);
    EXPECT_EQ(top->PDFCreator, converter);
    EXPECT_EQ(converter->PDFpath, folder + "/" + md5(address) + "/" + md5(address) + ".pdf");
    EXPECT_EQ(converter->pageSize, (platform::Size{595, 842}));
    // The view with tag 988 is the spinner. It is placed in the navigation controller's view and
    // must be gone again after a failure too.
    EXPECT_TRUE(nav->view().viewWithTag(988));
    // The test gives up its own reference, so from here the converter lives only if the screen
    // holds it. The next statement reaches it through the screen for that reason.
    converter.reset();
    // The headless web view cannot lay out pages: it fails clearly once the page has finished.
    static_cast<platform::HeadlessWebView&>(*top->PDFCreator->webview).simulatePageLoad("http://appsurl/finished");
    loop->drain();
    // The screen drops its converter once the report has come, which is also what frees it.
    EXPECT_FALSE(top->PDFCreator);
    EXPECT_FALSE(nav->view().viewWithTag(988));
    // The screen logs the failure with the converter's reason.
    EXPECT_TRUE(log.contains("HTMLtoPDF did fail (this web view cannot lay out pages to print)"));

    // A plain name is taken as it is and only gets .pdf added, unlike the one with a path in it
    // above.
    top->setShareDict(Json{{"pdfFileName", "Harbour report"}});
    converter = manager->generatePdfForRequest(address);
    EXPECT_EQ(fs::path(converter->PDFpath).filename(), "Harbour report.pdf");
}

// ---- in-app banner -------------------------------------------------------------------------------------

TEST_F(PageToPdfTest, BannerTapsOpenOnlyWithOneTapOfOneFingerAndRefuseCommands) {
    // Article links go to the push service, which push notifications being on makes.
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"isPushNotificationEnabled", "true"}});
    struct Case {
        const char* url;
        platform::ToastInteraction interaction;
        const char* logged;  // "" when nothing is logged about the link
    };
    // The numbers after the kind are the taps and then the fingers. One tap with one finger opens
    // the article link; two taps, two fingers or a swipe do not. The first case has the right tap
    // but a command address, which is refused because of the link itself.
    const Case cases[] = {
        {"http://appsurl/document/archive", {platform::ToastInteraction::Kind::Tap, 1, 1}, "refused: it is a bridge command"},
        {"https://example.test/article/12", {platform::ToastInteraction::Kind::Tap, 1, 1}, "Deep linked article request : https://example.test/article/12"},
        {"https://example.test/article/12", {platform::ToastInteraction::Kind::Tap, 2, 1}, ""},
        {"https://example.test/article/12", {platform::ToastInteraction::Kind::Tap, 1, 2}, ""},
        {"https://example.test/article/12", {platform::ToastInteraction::Kind::SwipeUp, 0, 1}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " taps " + std::to_string(c.interaction.taps));
        // The log is emptied for each case, since the cases that expect nothing would otherwise
        // find the lines of the article link opened before.
        log.clear();
        ZLDocumentRequestHandler::sharedHandler().showInAppNotificationPopup("Harbour news", c.url);
        auto* toast = dynamic_cast<platform::ToastView*>(window->viewWithTag(platform::ToastView::kTag));
        ASSERT_TRUE(toast);
        EXPECT_TRUE(log.contains("Notification Shown"));
        EXPECT_EQ(toast->textLabel().text(), "Harbour news");
        EXPECT_EQ(toast->style().background, platform::Color::rgba(0, 0, 0, 0.8));
        toast->interact(c.interaction);
        loop->drain();
        // The banner goes after any of these interactions, including those that open nothing, so
        // the next case finds only its own banner under the tag.
        EXPECT_FALSE(window->viewWithTag(platform::ToastView::kTag));
        // An empty expectation means that neither the refusal nor the article line may appear: the
        // link was not even looked at.
        if (*c.logged) EXPECT_TRUE(log.contains(c.logged));
        else EXPECT_FALSE(log.contains("bridge command") || log.contains("Deep linked"));
    }
    // Left alone, it goes after the display time.
    ZLDocumentRequestHandler::sharedHandler().showInAppNotificationPopup("Later", "");
    ASSERT_TRUE(window->viewWithTag(platform::ToastView::kTag));
    // The time comes from the settings and not from a fixed number, so the test still holds when
    // the configured display time changes.
    loop->advance(ZVAppSettingsManager::sharedInstance().inAppNotificationDisplayTimeout() + 1);
    loop->drain();
    EXPECT_FALSE(window->viewWithTag(platform::ToastView::kTag));
}

TEST_F(PageToPdfTest, BannerLinkIsRoutedByTheTopmostTemplateScreen) {
    // The page is tied to the screen by hand, because the router works on the screen's web view
    // and its delegate. The delegate is removed again at the end so that the page does not call
    // back into the screen while both are taken down.
    top->page->setDelegate(top.get());
    top->webView = top->page;
    ZLDocumentManager::processDeeplink(platform::Url("https://example.test/outside"));
    loop->drain();
    // The router of the top screen decides about it as about a link of its page.
    EXPECT_TRUE(log.contains("ZVViewController request url : https://example.test/outside"));
    top->page->setDelegate(nullptr);
}

}  // namespace
