// What a person does on the sample's pages once the reader is at its home page, walked in the
// launch's own process (the pages' commands need a page script, which the headless program has
// not): documents downloaded and kept ("Keep offline" of a category, once the reader has asked
// whether the network is there; the report in the PDF reader, a document kept in the document
// folder, one previewed), a favourite added and removed, the books listed, reviews read and one
// written, the notifications pulled, a deep link, then a sign-in and a forgotten password on the
// sign-in screens. Every request the server received must be an answer the download gate logged
// as judged.

#include "appshell/launch/launch_fixture.h"

#include "RequestLog.h"
#include "SampleDocuments.h"
#include "ViewerAccounts.h"
#include "accounts/ZVDynamicNetID_Controller_Native.h"
#include "accounts/ZVForgotPassword_Controller_Native.h"
#include "engagement/ZLNotificationDataManager.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/NavigationController.h"
#include "platform/Url.h"
#include "platform/Values.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVNewsArticleView.h"

namespace {

std::string commandValue(const std::string& text) {
    return platform::addingPercentEncoding(text, platform::CharacterSet::alphanumerics());
}

class PageRequestWalk : public LaunchTest {
protected:
    void TearDown() override {
        signIn.reset();
        LaunchTest::TearDown();
    }

    platform::HeadlessWebView* homePage() {
        auto nav = delegate().navController();
        auto* home = nav && !nav->viewControllers().empty()
                         ? dynamic_cast<ZVHomeViewController*>(nav->viewControllers().front().get())
                         : nullptr;
        auto* view = home ? home->currentArticleView() : nullptr;
        return view ? dynamic_cast<platform::HeadlessWebView*>(view->pageWebView()) : nullptr;
    }

    // Lets every piece of work the last step started end: the workers, then the main loop.
    void settleAll() {
        for (int round = 0; round < 4; ++round) {
            platform::DispatchQueue::awaitGlobalWork(20);
            settle();
        }
    }

    // The home page sends `command` (as its script does: a link load the reader takes), and the
    // walk waits until the server received a request whose path holds `expected`.
    void pageSends(const std::string& command, const std::string& expected) {
        SCOPED_TRACE(command);
        const long before = countRequests(expected);
        // A step may have put a screen over the home page: the person goes back to it first.
        if (auto nav = delegate().navController(); nav && nav->viewControllers().size() > 1) {
            nav->popToRootViewControllerAnimated(false);
            settle();
        }
        auto* page = homePage();
        ASSERT_NE(page, nullptr);
        page->simulatePageLoad("http://appsurl/" + command, platform::NavigationType::LinkClicked);
        EXPECT_TRUE(runUntil([&] { return countRequests(expected) > before; }, 60))
            << "the server never got " << expected << "\n" << lastLines(*log, 30);
        settleAll();
    }

    std::unique_ptr<platform::LogCapture> log;
    std::shared_ptr<ZVDynamicNetID_Controller_Native> signIn;
};

TEST_F(PageRequestWalk, EveryRequestOfThePagesCommandsIsJudgedByTheGate) {
    log = std::make_unique<platform::LogCapture>();
    ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());
    settleAll();
    const std::string net = publication.netId;
    const std::string documents = server->domainURL() + "documents/" + net + "/";

    // Documents: a category kept offline (Culture, whose Archive the launch holds in part), one
    // file the page keeps, the report opened in the PDF reader, the annual report kept in the
    // document folder, the map previewed.
    // The download first asks whether the network is there: the probe's site is the server's.
    ZVDataSource::sharedInstance().setReachabilityProbeURL(server->rootURL() + "/reachability-probe");
    pageSends("download/103?callback=done&preloadImages=false", "/getjson/");
    EXPECT_GT(countRequests("/reachability-probe"), 0) << "the download did not ask whether the network is there";
    pageSends("download/102?callback=kept&targetUrl=" + commandValue(documents + "tide-notes.txt"), "tide-notes.txt");
    pageSends("pdf?pdfLink=" + commandValue(documents + sampleserver::kReportDocumentName) + "&name=" + commandValue("Harbour report") +
                  "&viewer=pdfviewer&url=" + commandValue(documents + sampleserver::kReportDocumentName),
              sampleserver::kReportDocumentName);
    pageSends("document/download?url=" + commandValue(documents + "annual-report.pdf") +
                  "&name=annual-report.pdf&callback=docProgress&failureCallback=docFailed",
              "annual-report.pdf");
    pageSends("document/download?url=" + commandValue(documents + "harbour-map.jpg") +
                  "&name=harbour-map.jpg&viewer=document&callback=docProgress&failureCallback=docFailed",
              "harbour-map.jpg");

    // A favourite added and taken away again.
    pageSends("addFav?item_id=5001&callback=favAdded", "/ajax/addFavorite/");
    pageSends("delFav?item_id=5001&callback=favRemoved", "/ajax/");

    // The books, the reviews of an article read and one written.
    pageSends("books/getBooks?callback=books&refresh=true", "/books/");
    pageSends("books/add?name=Weekend&items=5001&callback=bookAdded", "/books/");
    pageSends("feedback/getReviews?callback=reviews&itemId=5001&itemType=article&refresh=true", "/reviews");
    homePage()->setScriptAnswer("oTmpl.reviewData()", R"({"description":"Well told","rating":5})");
    pageSends("feedback/addReview?callback=added&itemId=5001&itemType=article&dataProvider=reviewData", "/reviews");

    // The notifications, as the board's polling pulls them.
    {
        const long before = countRequests("otification");
        ZLNotificationDataManager::sharedManager()->updateContent();
        EXPECT_TRUE(runUntil([&] { return countRequests("otification") > before; }, 30));
        settleAll();
    }

    // A deep link to an article, opened from outside.
    {
        const size_t before = server->requests().size();
        platform::Application::shared().deliverOpenURL(
            platform::Url("zelvo" + net + server->domainURL().substr(4) + "article/" + net + "/101/999999"));
        runUntil([&] { return server->requests().size() > before; }, 30);
        settleAll();
    }

    // The sign-in screen: the account's sign-in, then a forgotten password.
    signIn = std::make_shared<ZVDynamicNetID_Controller_Native>("ZVDynamicNetID_Controller_Native_iPad");
    auto nav = delegate().navController();
    ASSERT_NE(nav, nullptr);
    nav->pushViewController(signIn, false);
    signIn->view();
    signIn->viewDidLoad();
    signIn->usernameField->setText(sampleserver::kSamplePublisherUser);
    signIn->passwordField->setText(sampleserver::kSamplePublisherPassword);
    signIn->login();
    EXPECT_TRUE(runUntil([&] { return !signIn->isRequesting(); }, 30));
    EXPECT_GT(countRequests("secure/index"), 0);
    settleAll();
    if (nav->topViewController() != signIn.get()) nav->popToViewController(signIn.get(), false);
    signIn->forgotPassword();
    auto forgot = std::dynamic_pointer_cast<ZVForgotPassword_Controller_Native>(nav->topViewControllerShared());
    ASSERT_TRUE(forgot);
    forgot->view();
    forgot->viewDidLoad();
    forgot->usernameField->setText(sampleserver::kSamplePublisherUser);
    forgot->sendMailId();
    EXPECT_TRUE(runUntil([&] { return !forgot->isRequesting(); }, 30));
    EXPECT_GT(countRequests("forgotpassword"), 0);
    settleAll();

    std::string logText;
    for (const auto& line : log->lines()) logText += line + "\n";
    const auto requests = requestPaths();
    const auto unjudged = hostile::unjudgedRequests(requests, logText);
    EXPECT_TRUE(unjudged.empty()) << unjudged.size() << " of the walk's request addresses were not judged by the gate:\n"
                                  << hostile::listed(unjudged);
}

}  // namespace
