#pragma once
// The horizontal pager in virtual time: a manual main loop, a fresh process state, and a screen
// that is the pager's data source and delegate, makes real page views and records what the pager
// asks of it.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVUtilities.h"
#include "media/ESHorizontalBrowserView.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/ui/Animation.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVNewsArticleView.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// Data source and delegate: `count` pages; every fill is recorded and, unless `finishOnFill` is
// off, the page reports at once that it finished.
class PagerOwner : public ESHorizontalBrowserViewDatasource, public ESHorizontalBrowserViewDelegate {
public:
    long count = 5;
    bool finishOnFill = true;
    std::set<ESHorizontalBrowserCall> answers{ESHorizontalBrowserCall::updateDataForView,
                                             ESHorizontalBrowserCall::selectionStopedToIndex};
    std::set<long> templatesKnown;
    std::vector<std::pair<long, platform::View*>> fills;
    std::vector<long> selections;
    int madeViews = 0;

    long numberOfItemsInBrowserView(ESHorizontalBrowserView&) override { return count; }
    std::shared_ptr<platform::View> browserViewItemForIndex(ESHorizontalBrowserView&, long) override {
        ++madeViews;
        return std::make_shared<ZVNewsArticleView>(platform::Rect(0, 0, 320, 480));
    }
    bool respondsTo(ESHorizontalBrowserCall call) const override { return answers.count(call) > 0; }
    void updateDataForViewAtIndex(platform::View& view, long index) override {
        fills.emplace_back(index, &view);
        if (auto* page = dynamic_cast<ZVNewsArticleView*>(&view); page && page->webPage())
            page->webPage()->isAppsURLFinishCalled = finishOnFill;
    }
    bool isTemplateAvailableForIndex(long long index) const override { return templatesKnown.count(index) > 0; }
    void selectionStopedToIndex(long index, platform::View*) override { selections.push_back(index); }

    std::vector<long> filledIndexes() const {
        std::vector<long> out;
        for (const auto& fill : fills) out.push_back(fill.first);
        return out;
    }
};

class PagerTest : public ::testing::Test {
protected:
    static constexpr double W = 320;

    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override {
        if (pager) {
            pager->setHbDelegate(nullptr);
            pager->setHbDatasource(nullptr);
        }
        pager.reset();
        loop->drain();
        zvtest::releaseProcessState();
    }

    void make(long count, int32_t start) {
        owner.count = count;
        pager = ESHorizontalBrowserView::create(platform::Rect(0, 0, W, 480), &owner, &owner, start);
    }
    // Makes the pager and lets the neighbours' delayed fill run.
    void makeFilled(long count, int32_t start) {
        make(count, start);
        loop->advance(ESHorizontalBrowserView::kNeighbourFillDelay);
        loop->drain();
    }

    // The slot indexes that hold page views, in order.
    std::vector<long> slots() const {
        std::vector<long> out;
        for (const auto& view : pager->scrollView().subviews())
            if (view->tag() >= ESHorizontalBrowserView::kPageTagBase) out.push_back(view->tag() - ESHorizontalBrowserView::kPageTagBase);
        std::sort(out.begin(), out.end());
        return out;
    }
    double offset() const { return pager->scrollView().contentOffset().x; }
    // A reader's swipe by `pages` pages (negative: back), let go where the finger stopped.
    void swipe(double pages) {
        pager->scrollView().simulateDrag({offset() + pages * W, 0});
        loop->drain();
    }
    void setFinished(long index, bool finished) {
        auto* page = dynamic_cast<ZVNewsArticleView*>(pager->viewAtIndex(index));
        ASSERT_NE(page, nullptr) << index;
        page->webPage()->isAppsURLFinishCalled = finished;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    PagerOwner owner;
    std::shared_ptr<ESHorizontalBrowserView> pager;
};
