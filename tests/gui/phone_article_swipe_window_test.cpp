// The article screen of the sample on a phone, in a real window against the sample server: the
// phone moves between the articles of a list by swipes (no pager follows the finger), so what the
// window's input takes for a swipe decides whether a drag turns the article. Drags are given to
// the window's input with their own times, as a person's hand or a busy machine makes them: a
// drag whose finger covered a swipe's distance quickly turns the article however long the whole
// drag took, to the next one and back again after a turn; a finger creeping across, or a drag
// that comes back to where it began, turns nothing. The list and the article are opened with the
// X server's pointer. Needs Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZVConstants.h"
#include "platform/NotificationCenter.h"
#include "reader_window_support.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVNewsArticleView.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class PhoneArticleSwipeWindowTest : public readertest::ReaderWindowTest {
protected:
    void TearDown() override {
        for (const auto& token : tokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
        readertest::ReaderWindowTest::TearDown();
    }

    // Counts the swipes the window's input makes (in the launched process's notification centre).
    void countSwipes() {
        auto& center = platform::NotificationCenter::defaultCenter();
        tokens_.push_back(center.addObserver(ZVLeftSwipNotification, nullptr, [this](const platform::Notification&) { ++lefts_; }));
        tokens_.push_back(center.addObserver(ZVRightSwipNotification, nullptr, [this](const platform::Notification&) { ++rights_; }));
    }

    // The sample on a phone, its News list (the first card) and that list's first article, "Town
    // budget…", opened by clicks; the article screen on top, or nil.
    ZVArticleViewController* openTownBudgetOnAPhone(viewtest::FakePointer& pointer) {
        if (!launchSampleToHome("", platform::DeviceKind::Phone) || !imagesArrived()) return nullptr;
        countSwipes();
        if (script("document.querySelector('#categories .card h2').textContent") != "News") {
            ADD_FAILURE() << "the first card is not News";
            return nullptr;
        }
        auto listShown = [&] { return loadedOnTop<ZVArticlesViewController>(); };
        if (!clickElement(pointer, "#categories .card:nth-of-type(1) h2")) return nullptr;
        if (!spinUntil(listShown, 30) ||
            !spinUntil([&] { return script("document.querySelectorAll('#articles .row').length") != "0"; }, 10) ||
            !imagesArrived() || !clickElement(pointer, "#articles .row:nth-of-type(1)"))
            return nullptr;
        if (!spinUntil([&] { return loadedOnTop<ZVArticleViewController>(); }, 30)) return nullptr;
        return dynamic_cast<ZVArticleViewController*>(topScreen());
    }

    static bool ready(ZVNewsArticleView* page) {
        const ZVCustomWebPage* web = page ? page->webPage() : nullptr;
        return web && (web->isAppsURLFinishCalled || web->isPageLoadedWithTimerExpire);
    }

    // The screen shows article `index` with its page and the neighbour on the way back or on
    // ready, nothing moving any more.
    bool settledOn(ZVArticleViewController* article, int index) {
        if (article->mCenterIndex != index || !ready(article->currentArticleView())) return false;
        if (index == 0 && !ready(article->nextArticleView())) return false;
        if (index == 1 && !ready(article->previousArticleView())) return false;
        return article->view().isUserInteractionEnabled() && article->view().animationKeys().empty();
    }

    // A drag of the finger from `from` (points of the window) by (dx, dy), in `steps` movements
    // of `stepSeconds` each after `restSeconds` held still, given to the window's input with those
    // times.
    void drag(platform::Point from, double dx, double dy, int steps, double restSeconds, double stepSeconds) {
        gui::TouchInput& input = host_->input();
        clock_ += 10;
        input.pointerDown(from, clock_);
        double t = clock_ + restSeconds;
        for (int step = 1; step <= steps; ++step) {
            t += stepSeconds;
            input.pointerMove({from.x + dx * step / steps, from.y + dy * step / steps}, t);
        }
        input.pointerUp({from.x + dx, from.y + dy}, t);
    }
    // A drag that goes `out` points sideways quickly and comes back to `back` points from its start.
    void dragOutAndBack(platform::Point from, double out, double back) {
        gui::TouchInput& input = host_->input();
        clock_ += 10;
        input.pointerDown(from, clock_);
        input.pointerMove({from.x + out, from.y}, clock_ + 0.1);
        input.pointerMove({from.x + back, from.y}, clock_ + 0.2);
        input.pointerUp({from.x + back, from.y}, clock_ + 0.2);
    }

    int lefts_ = 0;
    int rights_ = 0;
    double clock_ = 1000;
    std::vector<platform::ObserverToken> tokens_;
};

TEST_F(PhoneArticleSwipeWindowTest, DragsAtAHandsPaceTurnTheArticleBothWaysAndACreepingFingerDoesNot) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openTownBudgetOnAPhone(pointer);
    ASSERT_NE(article, nullptr);
    ASSERT_EQ(article->animationType(), 2u) << "the phone's article screen moves by swipes";
    ASSERT_EQ(article->articleCount(), 2u);
    ASSERT_TRUE(spinUntil([&] { return settledOn(article, 0); }, 30)) << "the article and its neighbour are not ready";

    // Over the article's text, away from the window's edges and the bars.
    const platform::Size size = delegate().window()->bounds().size;
    const platform::Point right{size.width * 0.88, size.height * 0.6};
    const platform::Point left{size.width * 0.06, size.height * 0.6};
    const double across = size.width * 0.82;  // 310 points on the phone's 375

    struct Drag {
        const char* what;
        platform::Point from;
        double dx, dy;
        int steps;
        double rest, step;
        int turnsTo;  // the article shown after it; -1: the one shown stays
    };
    const std::vector<Drag> drags = {
        // The README walk's drag on a busy machine: 0.1 s still, then ten movements 0.15 s apart.
        {"a drag at a hand's pace to the left", right, -across, 0, 10, 0.1, 0.15, 1},
        // Back from the article the swipe brought.
        {"a drag at a hand's pace to the right", left, across, 0, 10, 0.1, 0.15, 0},
        {"a flick to the left", right, -across, 0, 2, 0, 0.025, 1},
        {"a flick to the right", left, across, 0, 2, 0, 0.025, 0},
        // 31 points a second: never 50 points within 0.6 s.
        {"a finger creeping to the left", right, -across, 0, 10, 0, 1.0, -1},
        {"a short quick drag to the left", right, -40, 0, 4, 0, 0.02, -1},
        // Quick and long, but as much down as across: no straight swipe.
        {"a quick drag slanting down to the left", right, -across / 2, across / 2, 10, 0, 0.02, -1},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.what);
        const int before = article->mCenterIndex;
        const int leftsBefore = lefts_, rightsBefore = rights_;
        drag(d.from, d.dx, d.dy, d.steps, d.rest, d.step);
        if (d.turnsTo < 0) {
            EXPECT_EQ(lefts_ + rights_, leftsBefore + rightsBefore) << "the drag was taken for a swipe";
            EXPECT_EQ(article->mCenterIndex, before);
            continue;
        }
        EXPECT_EQ(d.dx < 0 ? lefts_ - leftsBefore : rights_ - rightsBefore, 1) << "the drag was no swipe";
        ASSERT_TRUE(spinUntil([&] { return settledOn(article, d.turnsTo); }, 20))
            << "centre " << article->mCenterIndex << " after " << d.what;
        // The window shows the article turned to, and names it.
        const std::string title = article->mCenterIndex == 1 ? "Storm warning" : "Town budget";
        EXPECT_TRUE(spinUntil([&] { return host_->title().find(title) != std::string::npos; }, 10)) << host_->title();
    }

    // A drag that goes out quickly and comes back near its start is no swipe either way.
    const int leftsBefore = lefts_, rightsBefore = rights_;
    dragOutAndBack(right, -120, -20);
    EXPECT_EQ(lefts_ + rights_, leftsBefore + rightsBefore) << "the drag that came back was taken for a swipe";
    EXPECT_EQ(article->mCenterIndex, 0);
}

}  // namespace
