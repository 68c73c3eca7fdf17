// The download manager in virtual time, fed by hand as its downloader would feed it: counting,
// the progress of a list, the end of a list and the teardown.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "documents/ZLDocSessionDownloader.h"
#include "documents/ZLDocumentDownloadManager.h"
#include "platform/ui/Application.h"

namespace {

using platform::Json;

// Feeds a download manager the reports of a downloader and checks what it passes on to its own
// delegate. The recorder turns the delegate calls into strings in arrival order, and the fixture
// supplies a new manager, a new recorder and a loop whose clock the tests move by hand. Most tests
// first set the manager's counters through a helper, then report outcomes or progress, then run
// the loop and compare the recorded events. Work that waits on the loop shows up only after it has
// been advanced, drained or run, so the checks depend on that order.
class ManagerRecorder : public ZLDocumentDownloaderDelegate {
public:
    // Progress is kept apart from the events, so checks on the whole event list or its last entry
    // are not disturbed by percentages.
    void downloadProgress(float progress) override { progress_.push_back(progress); }
    void downloadSucceeded(const Json& record) override { events.push_back("succeeded " + record.value("ZLFileUrl", "")); }
    void downloadFailed(const Json& record, const platform::Error&) override {
        events.push_back("failed " + record.value("ZLFileUrl", ""));
    }
    void downloadCancelled(const Json& record) override { events.push_back("cancelled " + record.value("ZLFileUrl", "")); }
    void allResourceDownloaded() override { events.push_back("all"); }
    void informRequestHandlerAboutOperationCompletion() override { events.push_back("complete"); }

    std::vector<float> progress_;
    std::vector<std::string> events;
};

class DownloadManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fills `loop` and `home`, so it has to come before anything that uses the clock.
        zvtest::resetProcessState(loop, home);
        recorder = std::make_shared<ManagerRecorder>();
        manager = ZLDocumentDownloadManager::initWithDelegate(recorder);
    }
    void TearDown() override {
        // The manager goes first, while the process state it was created under still exists.
        manager.reset();
        zvtest::releaseProcessState();
    }
    // A list of `n` files underway, as downloadResources leaves it.
    void started(long long n) {
        // Setting the counters directly puts a list underway without starting a real download.
        manager->numberOfFilesToDownload = n;
        manager->numberOfFilesDownloaded = 0;
        // Starting the clock now means the first progress value cannot pass merely because a
        // second has gone by.
        manager->timeIntervalSinceReferenceDate = loop->now();
    }
    // A list of one file with its downloader whose file ends while the application is in the background.
    void endOneFileListInTheBackground() {
        platform::Application::shared().becomeActive();
        platform::Application::shared().enterBackground();
        started(1);
        // Attached by hand so that a test can see the teardown: the manager's pointer becomes
        // null.
        manager->docDownloader = std::make_shared<ZLDocSessionDownloader>(manager, "session");
        // The only file of the list ends here, so one of one is done while still in the
        // background.
        manager->downloadSucceeded(record("a"));
    }
    static Json record(const std::string& url) { return Json{{"ZLFileUrl", url}}; }
    int count(const std::string& event) const {
        // Matches the whole string, so a file's event must be counted with its url, as in "failed
        // a".
        return static_cast<int>(std::count(recorder->events.begin(), recorder->events.end(), event));
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<ManagerRecorder> recorder;
    std::shared_ptr<ZLDocumentDownloadManager> manager;
};

TEST_F(DownloadManagerTest, OneFileReportsEveryPercentage) {
    started(1);
    // 2.5 is no multiple of 4 and 36 comes after 37, yet both must arrive: a single file is
    // neither thinned out nor held at its highest value.
    for (float p : {1.0f, 2.5f, 3.0f, 37.0f, 36.0f, 100.0f}) manager->downloadProgress(p);
    EXPECT_EQ(recorder->progress_, (std::vector<float>{1.0f, 2.5f, 3.0f, 37.0f, 36.0f, 100.0f}));
}

TEST_F(DownloadManagerTest, LongerListsPassMultiplesOfFourOrOneValueASecondAndNeverGoDown) {
    started(4);
    // The finished file adds 100 to the sum, so the list starts from 100 / 4 = 25.
    manager->downloadSucceeded(record("a"));
    // (100 + 50) / 4 = 37.5: not a multiple of 4, and no second has passed.
    manager->downloadProgress(50);
    EXPECT_TRUE(recorder->progress_.empty());
    // (100 + 60) / 4 = 40 passes at once.
    manager->downloadProgress(60);
    EXPECT_EQ(recorder->progress_, std::vector<float>{40.0f});
    // After more than a second any value passes; a lower one repeats the highest so far.
    loop->advance(1.5);
    // (100 + 50) / 4 = 37.5 is below the 40 already reported, so 40 is sent again.
    manager->downloadProgress(50);
    EXPECT_EQ(recorder->progress_, (std::vector<float>{40.0f, 40.0f}));
    loop->advance(1.5);
    manager->downloadProgress(70);
    EXPECT_EQ(recorder->progress_.back(), 42.5f);
    // The report resets the clock: the next odd value within the second is dropped.
    manager->downloadProgress(75);
    // (100 + 75) / 4 = 43.75 is no multiple of 4 and no time has passed since 42.5, so the count
    // stays at three.
    EXPECT_EQ(recorder->progress_.size(), 3u);
}

TEST_F(DownloadManagerTest, FailuresAndCancelsEndTheListOnce) {
    const struct {
        const char* name;
        std::vector<std::string> outcomes;  // s succeeded, f failed, n network failure, c cancelled
    } cases[] = {
        {"second fails", {"s", "f", "s"}},
        {"network failure while files remain", {"n", "s", "s"}},
        {"a cancelled file", {"s", "c", "s"}},
        {"all cancelled", {"c", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->events.clear();
        // A new manager for each case keeps the counters and the ended state of the last one out
        // of it.
        manager = ZLDocumentDownloadManager::initWithDelegate(recorder);
        started(static_cast<long long>(c.outcomes.size()));
        for (const auto& o : c.outcomes) {
            if (o == "s") manager->downloadSucceeded(record(o));
            if (o == "f") manager->downloadFailed(record(o), platform::Error("x", 1));
            if (o == "n") manager->downloadFailed(record(o), platform::Error(kZLNetworkErrorDomain, kZLNoNetworkErrorCode));
            if (o == "c") manager->downloadCancelled(record(o));
        }
        // A report after the end changes nothing.
        manager->downloadSucceeded(record("late"));
        // Runs what is still queued, so a second "all" or "complete" would be counted too.
        loop->drain();
        // Failed and cancelled files count as well as succeeded ones, and the late report must not
        // raise the number.
        EXPECT_EQ(manager->numberOfFilesDownloaded, static_cast<long long>(c.outcomes.size()));
        EXPECT_EQ(count("all"), 1);
        EXPECT_EQ(count("complete"), 1);
        EXPECT_EQ(count("succeeded late"), 0);
        EXPECT_EQ(recorder->events.back(), "complete");
    }
}

TEST_F(DownloadManagerTest, EmptyListCallsNothing) {
    manager->downloadResources(Json::array());
    loop->advance(5);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(manager->docDownloader);
}

TEST_F(DownloadManagerTest, ListEndingInTheBackgroundIsTornDownBackInTheForeground) {
    endOneFileListInTheBackground();
    loop->advance(3);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"succeeded a", "all"}));
    // Three seconds were enough for "all" but must not bring "complete": the downloader is kept
    // while in the background.
    EXPECT_TRUE(manager->docDownloader);

    platform::Application::shared().enterForeground();
    loop->advance(1.5);
    EXPECT_EQ(recorder->events.back(), "complete");
    EXPECT_FALSE(manager->docDownloader);
}

TEST_F(DownloadManagerTest, BackgroundEventsFinishTheTeardown) {
    endOneFileListInTheBackground();
    loop->drain();
    int handlerCalls = 0;
    manager->docDownloader->setBackgroundSessionCompletionHandler([&] { ++handlerCalls; });
    manager->docDownloader->URLSessionDidFinishEventsForBackgroundURLSession();
    // Checked without moving the loop, so the handler, "complete" and the release must all happen
    // within the call above.
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(count("complete"), 1);
    EXPECT_FALSE(manager->docDownloader);
    platform::Application::shared().enterForeground();
    loop->advance(2);
    // Returning to the foreground must not repeat a teardown that is already done.
    EXPECT_EQ(count("complete"), 1);
}

TEST_F(DownloadManagerTest, OlderSystemsFailFilesWithoutAnAddressAndStillEndTheList) {
    platform::Application::shared().setSystemVersion("6.1");
    manager->downloadResources(Json::array({record("a"), record("b")}));
    // Stops at the first "complete" or at the limit; the checks below make sense only once the
    // list has ended.
    ASSERT_TRUE(loop->runUntil([&] { return count("complete") == 1; }, 10));
    EXPECT_FALSE(manager->docDownloader);
    // The sum leaves open which file fails first.
    EXPECT_EQ(count("failed a") + count("failed b"), 2);
    EXPECT_EQ(recorder->events.back(), "complete");
    EXPECT_EQ(count("all"), 1);
}

}  // namespace
